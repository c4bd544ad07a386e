// The play thread's loop (PlayLoop) on a simulated device and clock: the
// device plays in real time from the first write, tells what it holds and
// takes each write at once; each fill takes the time it is given.
#include "sound/play_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/stream_format.h"
#include "sound/fill_margin.h"
#include "sound/stats.h"
#include "support/row_name.h"
#include "tests/sound/simulated_output.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kRate = 44100;
// 8192 / 44100 s, cut to whole nanoseconds.
constexpr nanoseconds kBlockTime{185'759'637};
const SoundClock::time_point kStart{std::chrono::seconds(1000)};
constexpr nanoseconds kOneFrame{22'676};
// The device takes frames 10 ms at a time.
constexpr int64_t kPeriodFrames = 441;
constexpr SoundClock::duration kPeriod = milliseconds(10);

// One block's fill: the time it takes once the thread is awake, how late the
// thread woke after the block was due, and how long the write then waits for
// the device to make room.
struct Fill {
  SoundClock::duration takes;
  SoundClock::duration wakesLate{};
  SoundClock::duration waitsForRoom{};
};

// The real loop over a list of fills, one block each, the stream ending with
// the last; what it did to each block.
class LoopRun {
 public:
  explicit LoopRun(const std::vector<Fill>& fills) {
    SimulatedClock clock(kStart);
    SimulatedOutput output(clock, kRate, kPeriodFrames);
    std::vector<int16_t> block(kFramesPerBlock * kChannels);
    const uint64_t underflowsBefore = fsoundStats().underflows;
    size_t next = 0;
    PlayLoop* running = nullptr;
    PlayLoop loop(
        block, kRate,
        [&] {
          // Here the previous block is on the device and counted.
          if (next > 0) {
            marginAfter_.push_back(running->margin());
            ranDryBy_.push_back(fsoundStats().underflows - underflowsBefore);
          }
          due_.push_back(clock.lastDeadline());
          const Fill fill = fills[next++];
          clock.advance(fill.wakesLate + fill.takes);
          output.roomFrom(clock.now() + fill.waitsForRoom);
          return next < fills.size();
        },
        clock);
    running = &loop;
    EXPECT_EQ(loop.play(output), PlayLoop::Ending::stopped);
    marginAfter_.push_back(loop.margin());
    ranDryBy_.push_back(fsoundStats().underflows - underflowsBefore);
    heldAfter_ = output.heldAfterWrites();
  }

  // When block k was due to be filled.
  SoundClock::time_point due(size_t k) const { return due_.at(k); }
  // What the device held right after block k was written.
  int64_t heldAfter(size_t k) const { return heldAfter_.at(k); }
  // The margin once block k was on the device.
  SoundClock::duration marginAfter(size_t k) const { return marginAfter_.at(k); }
  // How many blocks, up to block k, found the device had run dry.
  uint64_t ranDryBy(size_t k) const { return ranDryBy_.at(k); }
  uint64_t ranDry() const { return ranDryBy_.back(); }

 private:
  std::vector<SoundClock::time_point> due_;
  std::vector<int64_t> heldAfter_;
  std::vector<SoundClock::duration> marginAfter_;
  std::vector<uint64_t> ranDryBy_;
};

std::vector<Fill> fillsOf(size_t count, SoundClock::duration takes) {
  return std::vector<Fill>(count, Fill{takes});
}

std::vector<Fill> operator+(std::vector<Fill> first, const std::vector<Fill>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Frames the device still holds after a block written when it held only the
// margin less what the fill took.
double heldWithMarginLeft(SoundClock::duration margin, SoundClock::duration fillTook) {
  return kFramesPerBlock + std::chrono::duration<double>(margin - fillTook).count() * kRate;
}

TEST(PlayLoopTest, QuickFillsComeTheMarginBeforeTheDeviceRunsDry) {
  const LoopRun run(fillsOf(20, milliseconds(3)));
  for (size_t block = 0; block < 20; ++block) {
    // Right after each fill the device holds the block and about the margin.
    EXPECT_NEAR(
        static_cast<double>(run.heldAfter(block)),
        block == 0 ? kFramesPerBlock : heldWithMarginLeft(milliseconds(20), milliseconds(3)), 2.0)
        << "block " << block;
  }
  EXPECT_EQ(run.ranDry(), 0u);
}

TEST(PlayLoopTest, AFillLongerThanTheMarginLeavesAGapOnceThenTheMarginCoversIt) {
  // The margin is 20 ms when the slow fill (block 5) comes.
  const LoopRun run(fillsOf(5, milliseconds(3)) + fillsOf(1, milliseconds(45)) +
                    fillsOf(12, milliseconds(45)));
  EXPECT_EQ(run.marginAfter(4), milliseconds(20));
  EXPECT_EQ(run.ranDryBy(5), 1u);
  EXPECT_EQ(run.marginAfter(5), milliseconds(45) + kPeriod);
  // Every later fill as slow is covered: it starts the wider margin before
  // the device would run dry, counted from where the device plays since the
  // gap, and leaves what is left of it.
  for (size_t block = 6; block < 18; ++block) {
    EXPECT_NEAR(static_cast<double>(run.heldAfter(block)),
                heldWithMarginLeft(milliseconds(45) + kPeriod, milliseconds(45)), 2.0)
        << "block " << block;
  }
  EXPECT_EQ(run.ranDry(), 1u);
}

// One slow fill among fills of 3 ms: the margin it widens to, for how many
// fills after it, and whether the device ran dry.
struct SlowFill {
  const char* name;
  int takesMs;
  int widensToMs;
  size_t forFills;
  uint64_t ranDry;
};

class PlayLoopSlowFillTest : public testing::TestWithParam<SlowFill> {};

TEST_P(PlayLoopSlowFillTest, WidensTheMarginForAWhileThenFillsAtTheFloorAgain) {
  const SlowFill slow = GetParam();
  // Block 5 is slow; blocks 6 to 5 + forFills - 1 still keep its margin.
  const LoopRun run(fillsOf(5, milliseconds(3)) + fillsOf(1, milliseconds(slow.takesMs)) +
                    fillsOf(slow.forFills + 1, milliseconds(3)));
  for (size_t block = 6; block < 5 + slow.forFills; ++block) {
    ASSERT_EQ(run.marginAfter(block), milliseconds(slow.widensToMs)) << "block " << block;
  }
  EXPECT_EQ(run.marginAfter(5 + slow.forFills), milliseconds(20));
  // The next fill is back to leaving the floor's margin, less its own time.
  EXPECT_NEAR(static_cast<double>(run.heldAfter(6 + slow.forFills)),
              heldWithMarginLeft(milliseconds(20), milliseconds(3)), 2.0);
  EXPECT_EQ(run.ranDry(), slow.ranDry);
}

INSTANTIATE_TEST_SUITE_P(SlowFills, PlayLoopSlowFillTest,
                         testing::Values(
                             // Within the margin: remembered as long as the recent fills are.
                             SlowFill{"WithinTheMargin", 15, 25, FillMargin::kRecentFills, 0},
                             // A wake-up the machine held back past the margin: the device ran dry,
                             // and the margin that covers it is kept for a minute of fills.
                             SlowFill{"PastTheMarginRunsDry", 70, 80,
                                      FillMargin::kFillsAfterRunningDry, 1}),
                         RowName());

// One fill among fills of 3 ms on a device with a 10 ms period: what of it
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
  const LoopRun run(fillsOf(5, milliseconds(3)) +
                    std::vector<Fill>{{milliseconds(3), milliseconds(cost.wakesLateMs),
                                       milliseconds(cost.waitsForRoomMs)}});
  EXPECT_EQ(run.marginAfter(5), milliseconds(cost.widensToMs));
  EXPECT_EQ(run.ranDry(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FillCosts, PlayLoopFillCostTest,
                         testing::Values(
                             // 10 + 3 + 10 ms: a wake-up the machine held back is part of the fill.
                             FillCost{"ALateWakeUpCounts", 10, 0, 23},
                             // A write into a full device waits for room (as at the start of a
                             // sound server's stream): 3 + 10 ms, below the floor, not 3 + 8 + 10.
                             FillCost{"AWaitForRoomDoesNotCount", 0, 8, 20}),
                         RowName());

TEST(PlayLoopTest, DueTimesStayABlockApartWhateverTheFillsTake) {
  std::vector<Fill> fills = fillsOf(3, milliseconds(3));
  for (const int takes : {2, 7, 1, 5, 3, 11, 2}) {
    fills.push_back({milliseconds(takes)});
  }
  const LoopRun run(fills);
  // The margin grows by 1 ms here (to 11 + 10 ms), so each due time is a
  // block after the one before less at most that 1 ms, never more, within
  // the frame in which the device tells its position.
  for (size_t block = 3; block < fills.size(); ++block) {
    const SoundClock::duration apart = run.due(block) - run.due(block - 1);
    EXPECT_LE(apart, kBlockTime + kOneFrame) << "block " << block;
    EXPECT_GE(apart, kBlockTime - milliseconds(1) - kOneFrame) << "block " << block;
  }
}

}  // namespace
