#include "app/report_pacing.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = ReportPacing::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

TEST(ReportPacingTest, ANoteIsReportedAtOnceEveryTime) {
  ReportPacing pacing;
  for (int i = 0; i < 3; ++i) {
    const Clock::time_point at = kStart + milliseconds(i);
    pacing.changed(false, at);
    EXPECT_TRUE(pacing.due(at));
  }
  EXPECT_FALSE(pacing.due(kStart + milliseconds(500)));
}

// A knob turned: a report at its first move, then one 100 ms after the
// last, whatever came between, and none while nothing moves.
TEST(ReportPacingTest, AControllerStreamIsReportedAtMostEvery100Ms) {
  ReportPacing pacing;
  pacing.changed(true, kStart);
  EXPECT_TRUE(pacing.due(kStart));
  for (int ms = 1; ms < 100; ms += 7) {
    pacing.changed(true, kStart + milliseconds(ms));
    EXPECT_FALSE(pacing.due(kStart + milliseconds(ms)));
  }
  ASSERT_TRUE(pacing.waitFor(kStart + milliseconds(95)));
  EXPECT_EQ(*pacing.waitFor(kStart + milliseconds(95)), milliseconds(5));
  EXPECT_FALSE(pacing.due(kStart + milliseconds(99)));
  EXPECT_TRUE(pacing.due(kStart + milliseconds(100)));
  EXPECT_FALSE(pacing.waitFor(kStart + milliseconds(100)));
  EXPECT_FALSE(pacing.due(kStart + milliseconds(400)));
  // A move long after the last report is reported at once.
  pacing.changed(true, kStart + milliseconds(400));
  EXPECT_TRUE(pacing.due(kStart + milliseconds(400)));
}

// A note held back behind a controller's report does not wait for it.
TEST(ReportPacingTest, ANoteAfterAControllerIsNotHeldBack) {
  ReportPacing pacing;
  pacing.changed(true, kStart);
  EXPECT_TRUE(pacing.due(kStart));
  pacing.changed(true, kStart + milliseconds(10));
  pacing.changed(false, kStart + milliseconds(20));
  EXPECT_TRUE(pacing.due(kStart + milliseconds(20)));
  EXPECT_FALSE(pacing.due(kStart + milliseconds(110)));
}

}  // namespace
