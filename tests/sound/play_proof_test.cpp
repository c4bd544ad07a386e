// When a device opened again counts as playing, on simulated devices and a
// simulated clock: only once it has played a block's worth of frames on the
// clock, whatever it takes into its buffer.
#include "sound/play_proof.h"

#include <gtest/gtest.h>

#include "base/stream_format.h"
#include "sound/flow_watch.h"
#include "support/row_name.h"
#include "tests/sound/simulated_output.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kRate = 44100;
const SoundClock::time_point kStart{seconds(1000)};
// A server's stream: 0.4 s of buffer, taken 10 ms at a time.
constexpr int64_t kBufferFrames = 17640;
constexpr int64_t kPeriodFrames = 441;

struct DeviceRow {
  const char* name;
  Plays plays;
  SoundClock::duration startsAfter;
  bool counts;
};

class PlaysABlockTest : public testing::TestWithParam<DeviceRow> {};

TEST_P(PlaysABlockTest, CountsOnlyADeviceThatPlaysABlockOnTheClock) {
  const DeviceRow& row = GetParam();
  SimulatedClock clock(kStart);
  SimulatedOutput device(clock, kRate, kPeriodFrames, row.plays, kBufferFrames);
  device.playsFrom(kStart + row.startsAfter);
  EXPECT_EQ(playsABlock(device, kRate, clock), row.counts);
  if (row.counts) {
    // Not before a block has played from when it started.
    EXPECT_GE(clock.now() - kStart, row.startsAfter + playingTime(kFramesPerBlock, kRate));
  }
  // Either way within a few seconds.
  EXPECT_LE(clock.now() - kStart, seconds(6));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PlaysABlockTest,
    testing::Values(DeviceRow{"PlayingAtOnce", Plays::inRealTime, {}, true},
                    DeviceRow{"StartingLate", Plays::inRealTime, milliseconds(1500), true},
                    DeviceRow{"StartingTooLate", Plays::inRealTime, seconds(3), false},
                    DeviceRow{"HoldingAllItTakes", Plays::never, {}, false},
                    DeviceRow{
                        "TakingItsBufferAtOnceThenNothing", Plays::itsBufferAtOnce, {}, false}),
    RowName());

TEST(PlaysABlockTest, ADeviceThatHoldsNothingIsFedNoFasterThanTheClock) {
  SimulatedClock clock(kStart);
  SimulatedOutput device(clock, kRate, kPeriodFrames, Plays::atOnce, kBufferFrames);
  EXPECT_TRUE(playsABlock(device, kRate, clock));
  EXPECT_GE(clock.now() - kStart, playingTime(kFramesPerBlock, kRate));
  EXPECT_LE(clock.now() - kStart, playingTime(2 * kFramesPerBlock, kRate));
}

TEST(PlaysABlockTest, AStopCutsItShort) {
  SimulatedClock clock(kStart);
  SimulatedOutput device(clock, kRate, kPeriodFrames, Plays::inRealTime, kBufferFrames);
  clock.stop();
  EXPECT_FALSE(playsABlock(device, kRate, clock));
  EXPECT_EQ(clock.now(), kStart);
}

TEST(TakesMoreThanItHoldsTest, CountsADeviceThatMakesRoom) {
  SimulatedClock clock(kStart);
  SimulatedOutput playing(clock, kRate, kPeriodFrames, Plays::inRealTime, kBufferFrames);
  EXPECT_TRUE(takesMoreThanItHolds(playing, kRate, clock));
  SimulatedOutput holding(clock, kRate, kPeriodFrames, Plays::never, kBufferFrames);
  EXPECT_FALSE(takesMoreThanItHolds(holding, kRate, clock));
}

TEST(FlowWatchTest, CountsFromWhereACountThatRanAheadOfTheClockLeftOff) {
  FlowWatch flow(8192, kRate);
  EXPECT_FALSE(flow.plays(0, kStart));
  EXPECT_FALSE(flow.plays(1024, kStart));
  // 17640 frames at once: not played on the clock; from here on.
  EXPECT_FALSE(flow.plays(17640, kStart + milliseconds(5)));
  EXPECT_FALSE(flow.plays(17640 + 8191, kStart + milliseconds(400)));
  EXPECT_TRUE(flow.plays(17640 + 8192, kStart + milliseconds(400)));
}

}  // namespace
