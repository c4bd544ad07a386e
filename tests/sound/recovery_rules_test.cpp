// The pure rules of a lost device: when it counts as stopped, when it is
// tried again, and how long it was away.
#include <gtest/gtest.h>

#include "sound/retry_schedule.h"
#include "sound/take_watch.h"
#include "support/row_name.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A fixed start, so that every expected time below is an exact offset from it.
const SoundClock::time_point kStart{seconds(1000)};
// One block of 8192 frames at 44100 Hz.
constexpr SoundClock::duration kBlockTime = std::chrono::nanoseconds(185'759'637);

TEST(TakeWatchTest, StopsOneBlockAfterWhatTheDeviceHeldHasPlayed) {
  const TakeWatch watch(kStart, milliseconds(400), kBlockTime);
  EXPECT_EQ(watch.giveUpAt(), kStart + milliseconds(400) + kBlockTime);
  EXPECT_FALSE(
      watch.stopped(kStart + milliseconds(400) + kBlockTime - std::chrono::nanoseconds(1)));
  EXPECT_TRUE(watch.stopped(kStart + milliseconds(400) + kBlockTime));
}

// With nothing held only the block is left; 185 ms is just under the block's 185.76 ms, so the
// device still counts as playing.
TEST(TakeWatchTest, ADeviceThatHoldsNothingHasOneBlock) {
  const TakeWatch watch(kStart, SoundClock::duration::zero(), kBlockTime);
  EXPECT_FALSE(watch.stopped(kStart + milliseconds(185)));
  EXPECT_TRUE(watch.stopped(kStart + kBlockTime));
}

// A take replaces the first deadline (20 ms + block) with one counted from the take: 150 ms + 300
// ms held = 450 ms, plus a block. At 400 ms the device is therefore still playing, although the
// first deadline has passed.
TEST(TakeWatchTest, EachTakeSetsTheDeadlineFromWhatTheDeviceThenHolds) {
  TakeWatch watch(kStart, milliseconds(20), kBlockTime);
  watch.took(kStart + milliseconds(150), milliseconds(300));
  EXPECT_FALSE(watch.stopped(kStart + milliseconds(400)));
  EXPECT_EQ(watch.giveUpAt(), kStart + milliseconds(450) + kBlockTime);
  EXPECT_TRUE(watch.stopped(kStart + milliseconds(450) + kBlockTime));
}

struct RetryRow {
  const char* name;
  SoundClock::duration sinceLoss;  // when the next try is asked for
  SoundClock::duration nextTry;    // from the loss
};

class RetryScheduleTest : public testing::TestWithParam<RetryRow> {};

// The tries fall on even seconds after the loss, and the one given is the first strictly later
// than when it is asked for: at 2 s it is 4 s, and at 4.1 s it is 6 s. A time read before the loss
// still gets the first try, at 2 s.
TEST_P(RetryScheduleTest, TriesEveryTwoSecondsFromTheLoss) {
  EXPECT_EQ(nextRetry(kStart, kStart + GetParam().sinceLoss), kStart + GetParam().nextTry);
}

INSTANTIATE_TEST_SUITE_P(
    Times, RetryScheduleTest,
    testing::Values(RetryRow{"AtTheLoss", seconds(0), seconds(2)},
                    RetryRow{"JustAfter", milliseconds(1), seconds(2)},
                    RetryRow{"OnATry", seconds(2), seconds(4)},
                    RetryRow{"ATryThatTookLongSkipsATurn", milliseconds(4100), seconds(6)},
                    RetryRow{"AClockReadBeforeTheLoss", -seconds(1), seconds(2)},
                    RetryRow{"AnHourOn", seconds(3601), seconds(3602)}),
    RowName());

// Part seconds are dropped (2999 ms gives 2), and a time before the start gives 0 rather than a
// negative count.
TEST(WholeSecondsTest, CountsWholeSecondsAndNeverBelowZero) {
  EXPECT_EQ(wholeSeconds(kStart, kStart + milliseconds(999)), 0);
  EXPECT_EQ(wholeSeconds(kStart, kStart + milliseconds(2999)), 2);
  EXPECT_EQ(wholeSeconds(kStart, kStart + seconds(6)), 6);
  EXPECT_EQ(wholeSeconds(kStart, kStart - seconds(1)), 0);
}

}  // namespace
