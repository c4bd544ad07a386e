#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "scope/draw_scope.h"
#include "synth/wave.h"
#include "tests/scope/scope_fixture.h"

namespace {

using namespace scope_test;

// The steps each column receives: x grows from 0 by 0.05 in float while below
// 640, so the pass makes 12802 steps, 21 in columns 1, 18, 301 and 505, 19 in
// columns 4 and 75 and 20 in every other.
int expectedSteps(int column) {
  static const std::set<int> kTwentyOne = {1, 18, 301, 505};
  static const std::set<int> kNineteen = {4, 75};
  if (kTwentyOne.count(column) != 0) {
    return 21;
  }
  return kNineteen.count(column) != 0 ? 19 : 20;
}

using DrawScopeStepsTest = ScopeTest;

// lfo1 on the ramp at 17640 Hz moves by 0.4 per step and wraps above 10: its
// trace 120 - 10 * pos takes a new row at every step of a column (the cycle of
// about 25 steps is longer than any column), so the blue points of a column
// count its steps. The other LFOs, at amplitude 0, lie under the centre line.
TEST_F(DrawScopeStepsTest, EveryColumnGetsOneLfoPointPerStep) {
  lfo1->wave = Wave::kRamp;
  lfo1->freq = 17640.0f;
  lfo1->ampl = -0.1f;
  for (Oscillator* lfo : {lfo2, lfo3, lfo4}) {
    lfo->ampl = 0.0f;
  }

  drawScope();

  int total = 0;
  for (int column = 0; column < kWidth; ++column) {
    const auto blue = static_cast<int>(rowsOf(column, kBlue).size());
    EXPECT_EQ(blue, expectedSteps(column)) << "column " << column;
    total += blue;
  }
  EXPECT_EQ(total, kStepsPerPass);
}

}  // namespace
