/*
 * Pins down the oscillator one tick at a time through tickOnce. It covers the start values, how
 * pos advances by aFreq / 44100 and wraps, and recovery from a non-finite position. It also fixes
 * the output of each wave: 1 sine, 2 ramp, 3 ramp less a half, 4 three-level square, 5 sparse
 * noise, and any other number holding the last output. Noise draws come from the thread's seeded
 * generator, so NoiseTest seeds it with 1 and replays the same draws with reference::Lcg, checking
 * at the end that the oscillator took exactly as many. A last sweep compares every wave bit for
 * bit with reference::Osc.
 */
#include "synth/oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "support/one_tick.h"
#include "support/reference_voice.h"
#include "support/row_name.h"
#include "synth/random.h"
#include "synth/wave.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(OscillatorTest, NewOscillatorHoldsItsStartValues) {
  Oscillator osc(1.0f, 440.0f, 1);
  EXPECT_EQ(float{osc.pos}, 0.0f);
  // Each base value starts equal to its a-prefixed counterpart, so nothing is modulated before the
  // first tick.
  EXPECT_EQ(float{osc.phase}, 1.0f);
  EXPECT_EQ(float{osc.aPhase}, 1.0f);
  EXPECT_EQ(float{osc.ampl}, 1.0f);
  EXPECT_EQ(float{osc.aAmpl}, 1.0f);
  EXPECT_EQ(float{osc.freq}, 440.0f);
  EXPECT_EQ(float{osc.aFreq}, 440.0f);
  EXPECT_EQ(int32_t{osc.wave}, 1);
}

TEST(OscillatorTest, FirstTickOfANewVoice) {
  Oscillator osc(1.0f, 440.0f, 1);
  tickOnce(osc);
  // pos advances before the output is taken, by 440 / 44100 worked in double and stored as float,
  // about 0.0099773.
  EXPECT_EQ(float{osc.pos}, static_cast<float>(440.0 / 44100.0));
  EXPECT_NEAR(float{osc.pos}, 0.0099773239f, 1e-10);
  // The sine is taken in double of (pos + 1) times 6.2831853: for pos 0.0099773 that is about
  // 6.3459 radians, whose sine is 0.0626.
  const double angle = (double{float{osc.pos}} + 1.0) * 6.2831853;
  EXPECT_EQ(float{osc.out}, static_cast<float>(std::sin(angle)));
  EXPECT_NEAR(float{osc.out}, 0.0626483f, 5e-8);
}

TEST(OscillatorTest, AtRestOutputsTheSineOfTheDecimalTwoPi) {
  Oscillator osc(1.0f, 0.0f, 1);
  for (int i = 0; i < 3; ++i) {
    tickOnce(osc);
    EXPECT_EQ(float{osc.pos}, 0.0f);
    // With no frequency pos stays 0 and the angle is 6.2831853 alone; that falls short of two pi
    // by about 7.18e-9, so the output is a tiny negative number rather than zero.
    EXPECT_EQ(float{osc.out}, static_cast<float>(std::sin(6.2831853)));
  }
  EXPECT_NEAR(float{osc.out}, -7.18e-9f, 1e-11);
  EXPECT_NE(float{osc.out}, 0.0f);
}

struct PositionCase {
  const char* name;
  float start;
  float freq;
  std::vector<float> positions;  // after each tick
};

class OscillatorPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(OscillatorPositionTest, AdvancesAndWrapsOnceFromAbove) {
  const PositionCase& c = GetParam();
  Oscillator osc(1.0f, c.freq, 2);
  osc.pos = c.start;
  for (float expected : c.positions) {
    tickOnce(osc);
    EXPECT_EQ(float{osc.pos}, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OscillatorPositionTest,
    testing::Values(
        PositionCase{"ExactlyTenIsNotWrapped", 9.5f, 22050.0f, {10.0f, 0.5f}},
        PositionCase{"TenPointFiveWrapsToPointFive", 10.0f, 22050.0f, {0.5f}},
        PositionCase{"AStepOfTenWrapsTwentyToTen", 0.0f, 441000.0f, {10.0f, 10.0f}},
        PositionCase{"AStepOfTwentyWrapsOnlyOnce", 0.0f, 882000.0f, {10.0f, 20.0f, 30.0f}},
        PositionCase{"ANegativeStepFallsWithoutLimit", 0.0f, -22050.0f, {-0.5f, -1.0f, -1.5f}}),
    RowName());

// A position that is no longer finite would hold the oscillator silent for
// ever; the next tick starts it again from 0, as a new oscillator's first.
struct LostPositionCase {
  const char* name;
  float pos;
};

class NonFinitePositionTest : public testing::TestWithParam<LostPositionCase> {};

TEST_P(NonFinitePositionTest, RestartsFromZeroAtTheNextTick) {
  // fresh shows what a new oscillator reaches on its first tick; the lost position must land on
  // exactly the same pos and out.
  Oscillator fresh(1.0f, 440.0f, Wave::kSine);
  tickOnce(fresh);
  Oscillator osc(1.0f, 440.0f, Wave::kSine);
  osc.pos = GetParam().pos;
  tickOnce(osc);
  EXPECT_EQ(float{osc.pos}, float{fresh.pos});
  EXPECT_EQ(float{osc.out}, float{fresh.out});
}

INSTANTIATE_TEST_SUITE_P(Positions, NonFinitePositionTest,
                         testing::Values(LostPositionCase{"AnInfinitePosition", kInf},
                                         LostPositionCase{"AMinusInfinitePosition", -kInf},
                                         LostPositionCase{"ANaNPosition", kNaN}),
                         RowName());

// An infinite step makes pos infinite and its sine NaN; once aFreq is finite again, the next tick
// restarts from 0 and adds one step.
TEST(OscillatorTest, AnInfiniteFrequencyLeavesAnInfinitePositionUntilItIsFiniteAgain) {
  Oscillator osc(1.0f, kInf, Wave::kSine);
  tickOnce(osc);
  EXPECT_EQ(float{osc.pos}, kInf);
  EXPECT_TRUE(std::isnan(float{osc.out}));
  osc.aFreq = 440.0f;
  tickOnce(osc);
  EXPECT_EQ(float{osc.pos}, static_cast<float>(440.0 / 44100.0));
}

// The ramp outputs pos itself. With pos rounded to float after each added step of 1/44100, the
// drift makes pos first pass 10 at tick 438719 instead of the 441000 of exact arithmetic.
TEST(OscillatorTest, RampAtOneHertzWrapsAtTick438719) {
  Oscillator osc(1.0f, 1.0f, 2);
  int wrapTick = 0;
  float previous = 0.0f;
  for (int tick = 1; tick <= 441000 && wrapTick == 0; ++tick) {
    tickOnce(osc);
    if (osc.pos < previous) {
      wrapTick = tick;
    }
    previous = osc.pos;
    ASSERT_EQ(float{osc.out}, float{osc.pos});
  }
  EXPECT_EQ(wrapTick, 438719);
}

TEST(OscillatorTest, RampLessOneHalf) {
  // Only the half is left unscaled by the amplitude: pos 1 plus a step of 0.5 gives 1.5, times
  // ampl 2 minus 0.5.
  Oscillator osc(2.0f, 22050.0f, 3);
  osc.pos = 1.0f;
  tickOnce(osc);
  EXPECT_EQ(float{osc.out}, 2.5f);  // 1.5 * 2 - 0.5
}

// Levels seen over one cycle of 1200 ticks (36.75 Hz), with how many ticks each.
std::map<float, int> squareLevels(float ampl) {
  // 44100 / 1200 Hz makes one cycle exactly 1200 ticks, 400 for each third; the slack of 2 in the
  // test allows for rounding at the level edges.
  Oscillator osc(ampl, 44100.0f / 1200.0f, 4);
  std::map<float, int> levels;
  for (int i = 0; i < 1200; ++i) {
    tickOnce(osc);
    ++levels[float{osc.out}];
  }
  return levels;
}

TEST(OscillatorTest, SquareHoldsThreeLevelsForAThirdOfTheCycleEach) {
  // A negative amplitude still gives the three levels ampl, 0 and -ampl.
  for (float ampl : {0.3f, -1.0f}) {
    const std::map<float, int> levels = squareLevels(ampl);
    ASSERT_EQ(levels.size(), 3u) << ampl;
    for (float level : {ampl, 0.0f, -ampl}) {
      ASSERT_EQ(levels.count(level), 1u) << level;
      EXPECT_NEAR(levels.at(level), 400, 2) << level;
    }
  }
}

// The square's sign comes from the sine of the position and is then multiplied by ampl, so a
// positive sine with ampl -1 gives -1.
TEST(OscillatorTest, SquareSignFollowsTheSineNotTheAmplitude) {
  Oscillator osc(-1.0f, 0.0f, 4);
  osc.pos = 0.25f;  // sin of a quarter cycle: 1
  tickOnce(osc);
  EXPECT_EQ(float{osc.out}, -1.0f);
}

TEST(OscillatorTest, UnknownWaveKeepsTheOutputWhileThePositionAdvances) {
  // Wave numbers below 1 and above 5 leave out unchanged, yet pos still advances by a step, the
  // sum again rounded to float.
  for (int32_t wave : {0, 6, -3}) {
    Oscillator osc(1.0f, 440.0f, 1);
    tickOnce(osc);
    const float held = float{osc.out};
    osc.wave = wave;
    tickOnce(osc);
    EXPECT_EQ(float{osc.out}, held);
    const float first = static_cast<float>(440.0 / 44100.0);
    EXPECT_EQ(float{osc.pos}, static_cast<float>(double{first} + 440.0 / 44100.0));
  }
}

// ---- sparse noise -------------------------------------------------------

class NoiseTest : public testing::Test {
 protected:
  void SetUp() override { seedRandom(1); }
  // The draws this thread's generator would have made from state 1.
  reference::Lcg expected;
};

// With no amplitude the noise draws nothing, so the oscillator's next draw is still the
// generator's first.
TEST_F(NoiseTest, ZeroAmplitudeOutputsZeroAndDrawsNothing) {
  Oscillator osc(0.0f, 440.0f, 5);
  for (int i = 0; i < 10; ++i) {
    tickOnce(osc);
    EXPECT_EQ(float{osc.out}, 0.0f);
  }
  EXPECT_EQ(nextRandom(), expected());
}

// A value of the noise's frequency or amplitude, and its row's name.
struct NoiseCase {
  const char* name;
  float value;
};

class NoHitTest : public NoiseTest, public testing::WithParamInterface<NoiseCase> {};

// With a hit divisor of 1, -1 or 0 from the frequency, no spike fires. Each tick still takes one
// draw and outputs the resting value -50 * ampl / 100, which is -0.4 for 0.8.
TEST_P(NoHitTest, GivesTheRestingValueAndDrawsOncePerTick) {
  const float freq = GetParam().value;
  Oscillator osc(0.8f, freq, 5);
  for (int i = 0; i < 1000; ++i) {
    tickOnce(osc);
    ASSERT_EQ(float{osc.out}, static_cast<float>(-50.0 * double{0.8f} / 100.0)) << "tick " << i;
    expected();  // one draw per tick
  }
  EXPECT_EQ(nextRandom(), expected());
}

INSTANTIATE_TEST_SUITE_P(Frequencies, NoHitTest,
                         testing::Values(NoiseCase{"HitDivisorOneAt439Point5Hz", 439.5f},
                                         NoiseCase{"HitDivisorMinusOneAt436Point5Hz", 436.5f},
                                         NoiseCase{"HitDivisorZeroAt437Point5HzCountsAsNoHit",
                                                   437.5f},
                                         NoiseCase{"NaNFrequencyGivesHitDivisorOne", kNaN}),
                         RowName());

// At 440 Hz a tick hits when its first draw is odd, and a second draw modulo 211 gives the spike
// v, output as (v - 50) / 100; otherwise the output rests at -0.5. About half of 2000 ticks hit.
TEST_F(NoiseTest, FourHundredFortyHertzHitsOnOddDraws) {
  Oscillator osc(1.0f, 440.0f, 5);
  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    tickOnce(osc);
    const int32_t r1 = expected();
    float want = -0.5f;
    if (r1 % 2 == 1) {
      want = static_cast<float>((expected() % 211 - 50.0) / 100.0);
      ++hits;
    }
    ASSERT_EQ(float{osc.out}, want) << i;
  }
  EXPECT_GT(hits, 900);
  EXPECT_LT(hits, 1100);
}

// The spike divisor is 111 plus 100 * ampl cut toward zero: 211 for amplitude 1, 139 for 0.29, 0
// for -1.115. The product is exact, so 0.29's float, just under 0.29, cuts to 28, not 29.
TEST_F(NoiseTest, SpikeDivisorIsCutFromTheExactProduct) {
  const float ampl = 0.29f;  // * 100 is 28.999999..., cut to 28: n2 = 139
  Oscillator osc(ampl, 440.0f, 5);
  for (int i = 0; i < 500; ++i) {
    tickOnce(osc);
    int32_t v = 0;
    if (expected() % 2 == 1) {
      v = expected() % 139;
    }
    ASSERT_EQ(float{osc.out}, static_cast<float>((v - 50.0 * double{ampl}) / 100.0)) << i;
  }
}

// A divisor of 0 gives no spike, and every tick rests at -50 * ampl / 100, here 0.5575.
TEST_F(NoiseTest, ZeroSpikeDivisorGivesTheRestingValue) {
  const float ampl = -1.115f;  // * 100 cuts to -111: n2 = 0
  Oscillator osc(ampl, 440.0f, 5);
  for (int i = 0; i < 200; ++i) {
    tickOnce(osc);
    ASSERT_EQ(float{osc.out}, static_cast<float>(-50.0 * double{ampl} / 100.0));
  }
}

// The hit divisor is beyond every 15-bit draw, so the remainder is the draw.
class HugeFrequencyTest : public NoiseTest, public testing::WithParamInterface<NoiseCase> {};

// A first draw of exactly 1 is a hit, and only then is the spike drawn; any other draw leaves
// -0.5.
TEST_P(HugeFrequencyTest, HitsOnlyOnADrawOfOne) {
  Oscillator osc(1.0f, GetParam().value, 5);
  for (int i = 0; i < 3000; ++i) {
    tickOnce(osc);
    const int32_t r1 = expected();
    const float want = r1 == 1 ? static_cast<float>((expected() % 211 - 50.0) / 100.0) : -0.5f;
    ASSERT_EQ(float{osc.out}, want) << "tick " << i;
  }
  EXPECT_EQ(nextRandom(), expected());
}

INSTANTIATE_TEST_SUITE_P(Frequencies, HugeFrequencyTest,
                         testing::Values(NoiseCase{"TenToThe30Hz", 1e30f},
                                         NoiseCase{"MinusTenToThe30Hz", -1e30f},
                                         NoiseCase{"InfiniteHz", kInf},
                                         NoiseCase{"MinusInfiniteHz", -kInf}),
                         RowName());

// A spike of at most 32767 is lost beside 50 times a huge amplitude: every
// tick gives exactly -ampl / 2 (NaN for a NaN amplitude), and the draws go on
// as for any other.
class HugeAmplitudeTest : public NoiseTest, public testing::WithParamInterface<NoiseCase> {};

// A spike is still drawn after an odd first draw, as at 440 Hz, so expected mirrors those draws
// though the output never shows them.
TEST_P(HugeAmplitudeTest, GivesMinusHalfTheAmplitudeAndDrawsAsAnyOther) {
  const float ampl = GetParam().value;
  const float want = -ampl / 2;
  Oscillator osc(ampl, 440.0f, 5);
  for (int i = 0; i < 100; ++i) {
    tickOnce(osc);
    if (expected() % 2 == 1) {
      expected();
    }
    if (std::isnan(want)) {
      ASSERT_TRUE(std::isnan(float{osc.out})) << "tick " << i;
    } else {
      ASSERT_EQ(float{osc.out}, want) << "tick " << i;
    }
  }
  EXPECT_EQ(nextRandom(), expected());
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, HugeAmplitudeTest,
                         testing::Values(NoiseCase{"TenToThe30", 1e30f},
                                         NoiseCase{"MinusTenToThe30", -1e30f},
                                         NoiseCase{"Infinity", kInf}, NoiseCase{"NaN", kNaN}),
                         RowName());

// Positions are compared on every tick. The first output is compared only for waves 1 to 5, and
// bit patterns are compared, so -0 and 0 differ and two NaNs match only bit for bit.
TEST(OscillatorTest, MatchesThePlainArithmeticOnEveryWave) {
  for (int32_t wave = 0; wave <= 6; ++wave) {
    for (float freq : {0.0f, 3.7f, 440.0f, 12345.6f, -220.0f}) {
      seedRandom(1);
      Oscillator osc(0.7f, freq, wave);
      reference::Osc plain(0.7f, freq, wave);
      reference::Lcg draws;
      for (int i = 0; i < 5000; ++i) {
        tickOnce(osc);
        plain.tick(draws);
        ASSERT_EQ(float{osc.pos}, plain.pos);
        if (i > 0 || (wave >= 1 && wave <= 5)) {
          ASSERT_EQ(std::bit_cast<uint32_t>(float{osc.out}), std::bit_cast<uint32_t>(plain.out))
              << "wave " << wave << " freq " << freq << " tick " << i;
        }
      }
    }
  }
}

TEST(OscillatorTest, PrintStatusOfAFreshVoice) {
  Oscillator osc(1.0f, 440.0f, 1);
  testing::internal::CaptureStdout();
  osc.printStatus();
  // Each value is printed with three decimals: the base values, then after a dash the a-prefixed
  // ones, then two spaces and a newline.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Freq [440.000] Ampl [1.000] Phase [1.000] - AFreq [440.000] AAmpl [1.000] APhase "
            "[1.000]  \n");
}

}  // namespace
