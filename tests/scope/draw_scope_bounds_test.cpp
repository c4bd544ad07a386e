/*
 * Fills every field of the voice and all four LFOs with one extreme float, for each of the five
 * waves. It then draws on GuardedSurfaces and requires that no byte outside the pixels changes. A
 * 16-bit surface must not change at all. A second suite drives the envelope's attack, decay and
 * peak to extremes instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

#include "scope/draw_scope.h"
#include "support/fresh_voice.h"
#include "support/row_name.h"
#include "tests/scope/scope_test_support.h"

namespace {

using namespace scope_test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Gives amplitude, frequency and phase the same value, so a single row of the table reaches every
// float input an oscillator has.
void setAll(Oscillator& osc, float value, int32_t wave) {
  osc.ampl = value;
  osc.freq = value;
  osc.phase = value;
  osc.wave = wave;
}

struct ExtremeValue {
  const char* name;
  float value;
};

// Values near the int32 limits: 2^31 is one past INT32_MAX. -2147483904 is the float just below
// INT32_MIN, since floats are 256 apart there. The others are infinities, NaN, a subnormal and
// signed zeros.
const ExtremeValue kExtremeValues[] = {
    {"NaN", kNaN},
    {"Infinity", kInf},
    {"MinusInfinity", -kInf},
    {"TheLargestFloat", kMaxFloat},
    {"MinusTheLargestFloat", -kMaxFloat},
    {"ThreeBillion", 3.0e9f},
    {"MinusThreeBillion", -3.0e9f},
    {"TwoToThe31", 2147483648.0f},
    {"JustBelowMinusTwoToThe31", -2147483904.0f},
    {"ASubnormal", 1.0e-40f},
    {"MinusZero", -0.0f},
    {"MinusOne", -1.0f},
    {"Zero", 0.0f},
};

// Indexed by wave - 1, as the waves run from 1 to 5.
const char* const kWaveNames[] = {"Sines", "Ramps", "RampsLessHalf", "Squares", "Noises"};

class ExtremeVoiceTest : public testing::TestWithParam<std::tuple<int32_t, ExtremeValue>> {
 protected:
  void SetUp() override {
    freshVoice();
    const auto [wave, extreme] = GetParam();
    // The voice oscillator and every LFO get the extreme, and noteOn opens the gate so the
    // envelope's level also takes part.
    for (Oscillator* osc : {osc1, lfo1, lfo2, lfo3, lfo4}) {
      setAll(*osc, extreme.value, wave);
    }
    vca->noteOn();
  }
  // screen is a global that would otherwise keep pointing at the test's surface after that surface
  // is destroyed.
  void TearDown() override { screen = nullptr; }
};

// Whatever the voice's values, every point lands inside the surface or nowhere.
TEST_P(ExtremeVoiceTest, WritesNothingOutsideTheWindowSurface) {
  GuardedSurface surface(kWidth, kHeight);
  screen = surface.get();
  // The second pass starts from whatever state the first pass left, which may itself be extreme.
  drawScope();
  drawScope();
  EXPECT_TRUE(surface.guardsIntact());
}

TEST_P(ExtremeVoiceTest, WritesNothingOutsideASmallerSurface) {
  GuardedSurface surface(37, 130);
  screen = surface.get();
  drawScope();
  EXPECT_TRUE(surface.guardsIntact());
}

TEST_P(ExtremeVoiceTest, WritesNothingIntoASixteenBitSurface) {
  GuardedSurface surface(kWidth, kHeight, 16);
  screen = surface.get();
  drawScope();
  EXPECT_TRUE(surface.guardsIntact());
  // Not a single byte may change, whether pixel or guard.
  EXPECT_EQ(surface.changedBytes(), 0u);
}

std::string extremeVoiceName(
    const testing::TestParamInfo<std::tuple<int32_t, ExtremeValue>>& info) {
  const auto [wave, extreme] = info.param;
  // Wave 3 with the NaN row gives "RampsLessHalfWithEveryFieldNaN".
  return std::string(kWaveNames[wave - 1]) + "WithEveryField" + extreme.name;
}

INSTANTIATE_TEST_SUITE_P(Values, ExtremeVoiceTest,
                         testing::Combine(testing::Values(1, 2, 3, 4, 5),
                                          testing::ValuesIn(kExtremeValues)),
                         extremeVoiceName);

// The envelope's level scales the applied amplitude: a peak beyond any row
// range, a NaN peak, and times that make the level infinite.
struct EnvelopeExtreme {
  const char* name;
  float attack;
  float decay;
  float peak;
};

class ExtremeEnvelopeTest : public testing::TestWithParam<EnvelopeExtreme> {
 protected:
  // Clears the global screen pointer before the test's surface goes away.
  void TearDown() override { screen = nullptr; }
};

TEST_P(ExtremeEnvelopeTest, WritesNothingOutsideTheWindowSurface) {
  freshVoice();
  vca->attack = GetParam().attack;
  vca->decay = GetParam().decay;
  vca->peak = GetParam().peak;
  vca->noteOn();
  // lfo1 is also set moving with a huge amplitude, so the extreme envelope is drawn beside a
  // far-out trace.
  lfo1->freq = 3.0f;
  lfo1->ampl = 1.0e6f;
  GuardedSurface surface(kWidth, kHeight);
  screen = surface.get();
  drawScope();
  EXPECT_TRUE(surface.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Envelopes, ExtremeEnvelopeTest,
    testing::Values(EnvelopeExtreme{"huge_peak", 100.0f, 2400.0f, kMaxFloat},
                    EnvelopeExtreme{"negative_peak", 100.0f, 2400.0f, -kMaxFloat},
                    EnvelopeExtreme{"nan_peak", 100.0f, 2400.0f, kNaN},
                    EnvelopeExtreme{"zero_attack", 0.0f, 2400.0f, 1.0f},
                    EnvelopeExtreme{"tiny_attack", 1.0e-40f, 1.0e-40f, kMaxFloat},
                    EnvelopeExtreme{"nan_times", kNaN, kNaN, 1.0f},
                    EnvelopeExtreme{"infinite_decay", 100.0f, kInf, 1.0f}),
    RowName());

}  // namespace
