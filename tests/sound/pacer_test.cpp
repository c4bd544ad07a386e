#include "sound/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/stream_format.h"
#include "sound/block_schedule.h"
#include "sound/fill_margin.h"
#include "support/row_name.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kRate = 44100;
// 8192 / 44100 s, cut to whole nanoseconds.
constexpr nanoseconds kBlockTime{185'759'637};
const SoundClock::time_point kStart{std::chrono::seconds(1000)};
constexpr SoundClock::duration kMargin = milliseconds(20);
constexpr nanoseconds kOneFrame{22'676};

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

// The play thread's steps for each block, as FSOUND_STREAM runs them, on a
// simulated device that plays in real time from the first write, tells what it
// holds, always has room and takes each write at once; after running dry it
// plays the gap and then the block. Time is simulated: the thread wakes when
// the block is due and each fill takes the time it is given.
class PlayLoop {
 public:
  explicit PlayLoop(SoundClock::duration devicePeriod)
      : schedule_(kFramesPerBlock, kRate, milliseconds(20), devicePeriod, kStart) {}

  // Fills the next block, which takes `fillTakes` once the thread has woken
  // `wakesLate` after the block was due; the write then waits `waitsForRoom`
  // for the device to make room. Returns when the block was due.
  SoundClock::time_point fill(SoundClock::duration fillTakes, SoundClock::duration wakesLate = {},
                              SoundClock::duration waitsForRoom = {}) {
    const SoundClock::time_point due = schedule_.fillTime(held(now_), now_);
    now_ = std::max(due, now_) + wakesLate + fillTakes;
    const bool hasRoom = waitsForRoom == SoundClock::duration::zero();
    ranDry_ += schedule_.filled(held(now_), hasRoom, now_) ? 1 : 0;
    now_ += waitsForRoom;
    write();
    schedule_.written(false, now_);
    return due;
  }

  // Frames the device holds at `t`.
  int64_t held(SoundClock::time_point t) const {
    if (written_ == 0) {
      return 0;
    }
    const auto played = std::chrono::duration_cast<nanoseconds>(t - playingFrom_).count();
    return std::max<int64_t>(written_ - played * kRate / 1'000'000'000, 0);
  }

  SoundClock::time_point now() const { return now_; }
  SoundClock::duration margin() const { return schedule_.margin(); }
  // The blocks the stream found the device had run dry before.
  int ranDry() const { return ranDry_; }

 private:
  void write() {
    if (written_ == 0) {
      playingFrom_ = now_;
    } else if (held(now_) == 0) {
      playingFrom_ = now_ - playingTime(written_, kRate);
    }
    written_ += kFramesPerBlock;
  }

  BlockSchedule schedule_;
  SoundClock::time_point now_ = kStart;
  SoundClock::time_point playingFrom_ = kStart;
  int64_t written_ = 0;
  int ranDry_ = 0;
};

TEST(PlayLoopTest, QuickFillsComeTheMarginBeforeTheDeviceRunsDry) {
  PlayLoop loop(milliseconds(12));
  for (int block = 0; block < 20; ++block) {
    loop.fill(milliseconds(3));
    // Right after each fill the device holds the block and about the margin.
    EXPECT_NEAR(static_cast<double>(loop.held(loop.now())),
                block == 0 ? kFramesPerBlock : kFramesPerBlock + (0.020 - 0.003) * kRate, 2.0)
        << "block " << block;
  }
  EXPECT_EQ(loop.ranDry(), 0);
}

TEST(PlayLoopTest, AFillLongerThanTheMarginLeavesAGapOnceThenTheMarginCoversIt) {
  PlayLoop loop(milliseconds(12));
  for (int block = 0; block < 5; ++block) {
    loop.fill(milliseconds(3));
  }
  const SoundClock::duration before = loop.margin();
  loop.fill(milliseconds(45));  // the margin was 20 ms
  EXPECT_EQ(loop.ranDry(), 1);
  EXPECT_EQ(loop.margin(), milliseconds(45) + milliseconds(12));
  EXPECT_GT(loop.margin(), before);
  // Every later fill as slow is covered: it starts the wider margin before
  // the device would run dry, counted from where the device plays since the
  // gap, and leaves what is left of it.
  const double marginLeft = kFramesPerBlock + (0.057 - 0.045) * kRate;
  for (int block = 0; block < 12; ++block) {
    loop.fill(milliseconds(45));
    EXPECT_NEAR(static_cast<double>(loop.held(loop.now())), marginLeft, 2.0) << "block " << block;
  }
  EXPECT_EQ(loop.ranDry(), 1);
}

// One slow fill among fills of 3 ms: the margin it widens to, for how many
// fills after it, and whether the device ran dry.
struct SlowFill {
  const char* name;
  int takesMs;
  int widensToMs;
  size_t forFills;
  int ranDry;
};

class PlayLoopSlowFillTest : public testing::TestWithParam<SlowFill> {};

TEST_P(PlayLoopSlowFillTest, WidensTheMarginForAWhileThenFillsAtTheFloorAgain) {
  const SlowFill slow = GetParam();
  PlayLoop loop(milliseconds(12));
  for (int block = 0; block < 5; ++block) {
    loop.fill(milliseconds(3));
  }
  loop.fill(milliseconds(slow.takesMs));
  for (size_t block = 1; block < slow.forFills; ++block) {
    loop.fill(milliseconds(3));
    ASSERT_EQ(loop.margin(), milliseconds(slow.widensToMs)) << "block " << block;
  }
  loop.fill(milliseconds(3));
  EXPECT_EQ(loop.margin(), milliseconds(20));
  // The next fill is back to leaving the floor's margin, less its own time.
  loop.fill(milliseconds(3));
  EXPECT_NEAR(static_cast<double>(loop.held(loop.now())), kFramesPerBlock + (0.020 - 0.003) * kRate,
              2.0);
  EXPECT_EQ(loop.ranDry(), slow.ranDry);
}

INSTANTIATE_TEST_SUITE_P(SlowFills, PlayLoopSlowFillTest,
                         testing::Values(
                             // Within the margin: remembered as long as the recent fills are.
                             SlowFill{"WithinTheMargin", 15, 27, FillMargin::kRecentFills, 0},
                             // A wake-up the machine held back past the margin: the device ran dry,
                             // and the margin that covers it is kept for a minute of fills.
                             SlowFill{"PastTheMarginRunsDry", 70, 82,
                                      FillMargin::kFillsAfterRunningDry, 1}),
                         RowName());

// One fill among fills of 3 ms on a device with a 12 ms period: what of it
// the margin covers (from when the block was due to when it was on the
// device), and the margin it widens to.
struct FillCost {
  const char* name;
  int wakesLateMs;
  int waitsForRoomMs;
  int widensToMs;
};

class PlayLoopFillCostTest : public testing::TestWithParam<FillCost> {};

TEST_P(PlayLoopFillCostTest, TheMarginCoversTheFillFromWhenItWasDue) {
  const FillCost cost = GetParam();
  PlayLoop loop(milliseconds(12));
  for (int block = 0; block < 5; ++block) {
    loop.fill(milliseconds(3));
  }
  loop.fill(milliseconds(3), milliseconds(cost.wakesLateMs), milliseconds(cost.waitsForRoomMs));
  EXPECT_EQ(loop.margin(), milliseconds(cost.widensToMs));
  EXPECT_EQ(loop.ranDry(), 0);
}

INSTANTIATE_TEST_SUITE_P(FillCosts, PlayLoopFillCostTest,
                         testing::Values(
                             // 10 + 3 + 12 ms: a wake-up the machine held back is part of the fill.
                             FillCost{"ALateWakeUpCounts", 10, 0, 25},
                             // A write into a full device waits for room (as at the start of a
                             // sound server's stream): 3 + 12 ms, below the floor, not 3 + 8 + 12.
                             FillCost{"AWaitForRoomDoesNotCount", 0, 8, 20}),
                         RowName());

TEST(PlayLoopTest, DueTimesStayABlockApartWhateverTheFillsTake) {
  PlayLoop loop(milliseconds(12));
  loop.fill(milliseconds(3));
  loop.fill(milliseconds(3));
  SoundClock::time_point last = loop.fill(milliseconds(3));
  for (const int takes : {2, 7, 1, 5, 3, 11, 2}) {
    const SoundClock::time_point due = loop.fill(milliseconds(takes));
    // The margin only grows here (to 11 + 12 = 23 ms): a due time moves
    // earlier by as much as it grew, and never later, give or take the frame
    // the device tells its position in.
    EXPECT_LE(due - last, kBlockTime + kOneFrame);
    EXPECT_GE(due - last, kBlockTime - milliseconds(3) - kOneFrame);
    last = due;
  }
}

}  // namespace
