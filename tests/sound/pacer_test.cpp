#include "sound/pacer.h"

#include <gtest/gtest.h>

#include "base/stream_format.h"
#include "sound/fill_margin.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kRate = 44100;
// 8192 / 44100 s, cut to whole nanoseconds.
constexpr nanoseconds kBlockTime{185'759'637};
const SoundClock::time_point kStart{std::chrono::seconds(1000)};
constexpr SoundClock::duration kMargin = milliseconds(20);

// On a device that tells nothing.

TEST(BlockPacerTest, FillsTheFirstTwoBlocksAtOnceThenOneABlockApart) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  EXPECT_EQ(pacer.fillTime(0, 0, 0, kMargin, kStart), kStart);
  EXPECT_EQ(pacer.fillTime(1, kFramesPerBlock, 0, kMargin, kStart), kStart);
  EXPECT_EQ(pacer.fillTime(2, 2 * kFramesPerBlock, 0, kMargin, kStart), kStart + kBlockTime);
  EXPECT_EQ(pacer.fillTime(3, 3 * kFramesPerBlock, 0, kMargin, kStart), kStart + 2 * kBlockTime);
  EXPECT_FALSE(pacer.deviceTells());
}

TEST(BlockPacerTest, KeepsToAbsoluteTimesWhateverTheCallsCost) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  // Asked late, block 5 is still due when block 4 starts to be heard.
  const SoundClock::time_point late = kStart + 10 * kBlockTime;
  EXPECT_EQ(pacer.fillTime(5, 5 * kFramesPerBlock, 0, kMargin, late),
            kStart + nanoseconds(743'038'548));
}

TEST(BlockPacerTest, StaysExactOverLongRuns) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  // 44100 blocks are 8192 s exactly.
  EXPECT_EQ(pacer.fillTime(44101, 0, 0, kMargin, kStart), kStart + std::chrono::seconds(8192));
}

// On a device that tells what it holds.

TEST(BlockPacerTest, FillsABlockWhenTheDeviceHoldsOnlyTheMarginOfTheOneBefore) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  EXPECT_EQ(pacer.fillTime(0, 0, 0, kMargin, kStart), kStart);
  // Block 0 written and not yet begun: block 1 is due the margin before
  // block 0 has been heard to its end.
  const SoundClock::time_point now = kStart + milliseconds(1);
  EXPECT_EQ(pacer.fillTime(1, kFramesPerBlock, kFramesPerBlock, kMargin, now),
            now + kBlockTime - kMargin);
  EXPECT_TRUE(pacer.deviceTells());
  // 441 frames (10 ms) more than the margin's 882 still to be heard: due in
  // 10 ms.
  const SoundClock::time_point later = kStart + milliseconds(500);
  EXPECT_EQ(pacer.fillTime(2, 2 * kFramesPerBlock, 882 + 441, kMargin, later),
            later + milliseconds(10));
}

TEST(BlockPacerTest, KeepsToTheDevicesPositionWhenItStopsTelling) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  const SoundClock::time_point now = kStart + milliseconds(500);
  const SoundClock::time_point due =
      pacer.fillTime(2, 2 * kFramesPerBlock, 882 + 441, kMargin, now);
  // A device that has run dry holds nothing: the fill times go on from the
  // position it last told, a block apart, late or not.
  EXPECT_EQ(pacer.fillTime(3, 3 * kFramesPerBlock, 0, kMargin, due + milliseconds(300)),
            due + kBlockTime);
}

TEST(BlockPacerTest, AReadingThatIsBehindDoesNotDelayTheFill) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  const SoundClock::time_point now = kStart + milliseconds(500);
  const SoundClock::time_point due = pacer.fillTime(2, 2 * kFramesPerBlock, 4410, kMargin, now);
  // 100 ms (4410 frames) later the device holds 8192 of the 24576 frames
  // written, but tells 1000 more: its news of what it took is late.
  EXPECT_EQ(pacer.fillTime(3, 3 * kFramesPerBlock, 8192 + 1000, kMargin, now + milliseconds(100)),
            due + kBlockTime);
}

TEST(BlockPacerTest, ADeviceThatHasPlayedNothingYetStartsTheReadingsAfresh) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  // Block 0 written at once, and still all held 150 ms later: the device
  // has not started, so that reading says nothing of when it will.
  pacer.fillTime(1, kFramesPerBlock, kFramesPerBlock, kMargin, kStart);
  const SoundClock::time_point now = kStart + milliseconds(150);
  EXPECT_EQ(pacer.fillTime(1, kFramesPerBlock, kFramesPerBlock, kMargin, now),
            now + kBlockTime - kMargin);
}

TEST(BlockPacerTest, FollowsTheDevicesClockOverTheLastEightReadings) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  // A device whose clock runs 1% slow: every reading puts frame 0 later.
  SoundClock::time_point now = kStart;
  SoundClock::time_point due;
  for (int64_t block = 1; block <= 9; ++block) {
    now += kBlockTime;
    const int64_t played = (block * kFramesPerBlock - 4410) * 99 / 100;
    due = pacer.fillTime(block + 1, block * kFramesPerBlock, block * kFramesPerBlock - played,
                         kMargin, now);
  }
  // The earliest of readings 2 to 9 is reading 2's.
  const SoundClock::time_point second =
      kStart + 2 * kBlockTime - playingTime((2 * kFramesPerBlock - 4410) * 99 / 100, kRate);
  EXPECT_EQ(due, second + playingTime(10 * kFramesPerBlock, kRate) - kMargin);
}

TEST(BlockPacerTest, AWiderMarginFillsEarlierByAsMuch) {
  BlockPacer pacer(kFramesPerBlock, kRate, kStart);
  const SoundClock::time_point now = kStart + milliseconds(500);
  const SoundClock::time_point narrow = pacer.fillTime(2, 2 * kFramesPerBlock, 4410, kMargin, now);
  const SoundClock::time_point wide =
      pacer.fillTime(2, 2 * kFramesPerBlock, 4410, kMargin + milliseconds(35), now);
  EXPECT_EQ(narrow - wide, milliseconds(35));
}

TEST(FillMarginTest, StartsAtTheFloorOrTheDevicesPeriod) {
  EXPECT_EQ(FillMargin(milliseconds(20), milliseconds(12)).margin(), milliseconds(20));
  EXPECT_EQ(FillMargin(milliseconds(20), milliseconds(25)).margin(), milliseconds(25));
}

TEST(FillMarginTest, CoversTheSlowestRecentFillPlusThePeriod) {
  FillMargin margin(milliseconds(20), milliseconds(12));
  margin.noteFill(milliseconds(3), {});
  EXPECT_EQ(margin.margin(), milliseconds(20));  // 3 + 12 is below the floor
  margin.noteFill(milliseconds(15), {});
  EXPECT_EQ(margin.margin(), milliseconds(27));
  margin.noteFill(milliseconds(4), {});
  EXPECT_EQ(margin.margin(), milliseconds(27));  // the slow fill is remembered
}

TEST(FillMarginTest, ADeviceThatTakesFramesAheadInLargerStepsThanItsPeriodWidensIt) {
  FillMargin margin(milliseconds(20), milliseconds(12));
  margin.noteFill(milliseconds(3), milliseconds(25));
  EXPECT_EQ(margin.margin(), milliseconds(28));
  for (size_t i = 1; i < FillMargin::kRecentFills; ++i) {
    margin.noteFill(milliseconds(3), milliseconds(5));
  }
  EXPECT_EQ(margin.margin(), milliseconds(28));
  margin.noteFill(milliseconds(3), milliseconds(5));
  EXPECT_EQ(margin.margin(), milliseconds(20));
}

TEST(FillMarginTest, ForgetsASlowFillAfterAsManyOthersAsItRemembers) {
  FillMargin margin(milliseconds(20), milliseconds(12));
  margin.noteFill(milliseconds(50), {});
  for (size_t i = 1; i < FillMargin::kRecentFills; ++i) {
    margin.noteFill(milliseconds(2), {});
  }
  EXPECT_EQ(margin.margin(), milliseconds(62));
  margin.noteFill(milliseconds(2), {});
  EXPECT_EQ(margin.margin(), milliseconds(20));
}

TEST(FillMarginTest, AfterRunningDryKeepsTheMarginThatCoveredItForAMinuteOfFills) {
  FillMargin margin(milliseconds(20), milliseconds(12));
  margin.noteFill(milliseconds(45), {});
  margin.noteRanDry();
  for (size_t i = 1; i < FillMargin::kFillsAfterRunningDry; ++i) {
    margin.noteFill(milliseconds(3), {});
    ASSERT_EQ(margin.margin(), milliseconds(57)) << "fill " << i;
  }
  margin.noteFill(milliseconds(3), {});
  EXPECT_EQ(margin.margin(), milliseconds(20));
}

TEST(FillMarginTest, RunningDryAgainKeepsTheWiderOfTheTwo) {
  FillMargin margin(milliseconds(20), milliseconds(12));
  margin.noteFill(milliseconds(45), {});
  margin.noteRanDry();
  for (size_t i = 0; i < FillMargin::kRecentFills; ++i) {
    margin.noteFill(milliseconds(3), {});
  }
  margin.noteFill(milliseconds(25), {});  // a shorter stall that still ran it dry
  margin.noteRanDry();
  EXPECT_EQ(margin.margin(), milliseconds(57));
}

}  // namespace
