#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scope/draw_scope.h"
#include "support/row_name.h"
#include "synth/wave.h"
#include "tests/scope/scope_fixture.h"

namespace {

using namespace scope_test;

// A fresh voice has its gate closed (level 0) and its LFOs at 0 Hz, amplitude
// 1, phase 1 on the sine wave: each LFO outputs sin(6.2831853), about -7e-9,
// so the four LFO traces lie on row 119 (119.9999993 truncated), lfo1's blue
// drawn last of them. The voice is 0: trace 5 on row 120 under the centre
// line, trace 6 on row 240 and trace 8 on row 450.
//
// Each row of the table changes that voice and tells what every column of
// the picture then shows.
struct PictureCase {
  const char* name;
  std::function<void()> set;
  std::vector<std::pair<int, uint32_t>> rows;                  // row y holds this colour
  std::vector<std::pair<uint32_t, std::vector<int>>> colours;  // exactly these rows hold it
  bool blackElsewhere;                                         // every other pixel stays black
};

class DrawScopePictureTest : public ScopeTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(DrawScopePictureTest, DrawsEveryColumnSo) {
  const PictureCase& c = GetParam();
  c.set();
  drawScope();
  for (int x = 0; x < kWidth; ++x) {
    std::vector<bool> told(kHeight, false);
    for (const auto& [y, colour] : c.rows) {
      ASSERT_EQ(at(x, y), colour) << "column " << x << ", row " << y;
      told[y] = true;
    }
    for (const auto& [colour, ys] : c.colours) {
      ASSERT_EQ(rowsOf(x, colour), ys) << "column " << x << ", colour " << std::hex << colour;
    }
    for (int y = 0; c.blackElsewhere && y < kHeight; ++y) {
      ASSERT_TRUE(told[y] || at(x, y) == kBlack) << "column " << x << ", row " << y;
    }
  }
}

// The voice on the ramp at 0 Hz outputs 0 while its applied amplitude follows
// an attack of 1000 time units up to a level of 310: over the pass's 640 time
// units a = level * ampl runs through (0, 199) for an amplitude of 1 and
// through (-199, 0) for an amplitude of -1.
void risingAmplitude(float ampl) {
  osc1->wave = Wave::kRamp;
  osc1->freq = 0.0f;
  osc1->ampl = ampl;
  vca->attack = 1000.0f;
  vca->peak = 310.0f;
  vca->noteOn();
}

// lfo4 at rest (0 Hz) at `phase` with amplitude `ampl`, and the row its
// trace takes.
double placeLfo4(float phase, float ampl) {
  lfo4->phase = phase;
  lfo4->ampl = ampl;
  const auto p = static_cast<float>(std::sin(double{phase} * 6.2831853) * double{ampl});
  return 100.0 * double{p} + 120.0;
}

const PictureCase kPictures[] = {
    {"fresh_voice_four_lines",
     [] {},
     {{119, kBlue}, {120, kMagenta}, {240, kLightGrey}, {450, kWhite}},
     {},
     true},
    // lfo4 at phase 0.75 gives about -amplitude: 100 * p + 120 lies in (-1, 0)
    // and truncates to row 0, which is never drawn.
    {"row_zero_never_drawn",
     [] {
       const double row = placeLfo4(0.75f, 1.205f);
       ASSERT_TRUE(row > -1.0 && row < 0.0) << row;
     },
     {{0, kBlack}},
     {{kRed, {}}},
     false},
    // lfo1 at amplitude 0 moves under the centre line.
    {"lfo2_green_covers_lfo3_red",
     [] { lfo1->ampl = 0.0f; },
     {{119, kGreen}, {120, kMagenta}},
     {},
     false},
    {"lfo3_red_covers_lfo4_red",
     [] {
       lfo1->ampl = 0.0f;
       lfo2->ampl = 0.0f;
     },
     {{119, kRed}},
     {},
     false},
    {"centre_line_covers_every_trace_on_row_120",
     [] {
       for (Oscillator* lfo : {lfo1, lfo2, lfo3, lfo4}) {
         lfo->ampl = 0.0f;
       }
     },
     {{120, kMagenta}, {119, kBlack}},
     {},
     false},
    // lfo4 at phase 0.25 outputs about its amplitude: row 100 * 3.305 + 120,
    // that is 450, where trace 8 lies.
    {"second_voice_trace_drawn_last",
     [] { ASSERT_EQ(static_cast<int32_t>(placeLfo4(0.25f, 3.305f)), 450); },
     {{450, kWhite}},
     {},
     false},
    {"rising_applied_amplitude_on_row_240",
     [] { risingAmplitude(1.0f); },
     {},
     {{kLightGrey, {240}}},
     false},
    {"falling_applied_amplitude_on_row_239",
     [] { risingAmplitude(-1.0f); },
     {},
     {{kLightGrey, {239}}},
     false},
    // A closed gate leaves the applied amplitude at -0.0: still row 240.
    {"closed_gate_amplitude_on_row_240",
     [] { osc1->ampl = -1.0f; },
     {},
     {{kLightGrey, {240}}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Voices, DrawScopePictureTest, testing::ValuesIn(kPictures), RowName());

TEST_F(ScopeTest, TheRisingAmplitudeReachesAlmost200) {
  risingAmplitude(1.0f);
  drawScope();
  EXPECT_GT(float{vca->level}, 198.0f);
}

}  // namespace
