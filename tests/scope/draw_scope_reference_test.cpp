/*
 * Applies identical settings to the program's global voice (osc1, lfo1 to lfo4, vca) and to a
 * reference::Voice. It runs drawScope and the reference scopePass, then requires the same pixels
 * and bit-identical oscillator and envelope state. Both random sources must also give the same
 * next number. Every table row runs two seeded passes. The last test changes settings between
 * seven passes and compares after each one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scope/draw_scope.h"
#include "support/reference_voice.h"
#include "support/row_name.h"
#include "synth/random.h"
#include "tests/scope/scope_fixture.h"

namespace {

using namespace scope_test;

// One oscillator's settings, written alike into the program's Oscillator and the reference's Osc.
struct OscSetting {
  float ampl;
  float freq;
  float phase;
  int32_t wave;
  float pos;
};

struct VoiceCase {
  const char* name;
  OscSetting osc1;
  OscSetting lfo1, lfo2, lfo3, lfo4;
  float attack;
  float decay;
  bool noteOn;
};

// A 440 Hz sine voice. kLfo is a sine LFO at rest (0 Hz) with amplitude 1 and phase 1, the
// settings a fresh voice has.
constexpr OscSetting kVoice{1.0f, 440.0f, 1.0f, 1, 0.0f};
constexpr OscSetting kLfo{1.0f, 0.0f, 1.0f, 1, 0.0f};

// The same settings for the program's oscillator and the reference's.
template <typename Osc>
void apply(const OscSetting& s, Osc& osc) {
  osc.ampl = s.ampl;
  osc.freq = s.freq;
  osc.phase = s.phase;
  osc.wave = s.wave;
  osc.pos = s.pos;
}

// The note starts only when the case asks for it, so the "fresh" row keeps both gates closed.
void apply(const VoiceCase& c, reference::Voice& ref) {
  const OscSetting* const lfos[] = {&c.lfo1, &c.lfo2, &c.lfo3, &c.lfo4};
  Oscillator* const program[] = {lfo1, lfo2, lfo3, lfo4};
  apply(c.osc1, *osc1);
  apply(c.osc1, ref.osc1);
  for (int i = 0; i < 4; ++i) {
    apply(*lfos[i], *program[i]);
    apply(*lfos[i], ref.lfo[i]);
  }
  // The chained assignment gives both envelopes the same attack and decay.
  vca->attack = ref.vca.attack = c.attack;
  vca->decay = ref.vca.decay = c.decay;
  if (c.noteOn) {
    vca->noteOn();
    ref.vca.noteOn();
  }
}

// Comparing bit patterns makes NaN match NaN and tells -0.0 from 0.0, which == on floats would
// not.
uint32_t bits(float value) {
  return std::bit_cast<uint32_t>(value);
}

void expectSameState(const Oscillator& actual, const reference::Osc& expected, const char* name) {
  EXPECT_EQ(bits(actual.out), bits(expected.out)) << name;
  EXPECT_EQ(bits(actual.pos), bits(expected.pos)) << name;
  EXPECT_EQ(bits(actual.aFreq), bits(expected.aFreq)) << name;
  EXPECT_EQ(bits(actual.aPhase), bits(expected.aPhase)) << name;
  EXPECT_EQ(bits(actual.aAmpl), bits(expected.aAmpl)) << name;
  EXPECT_EQ(bits(actual.freq), bits(expected.freq)) << name;
}

void expectSameVoice(const reference::Voice& ref) {
  expectSameState(*osc1, ref.osc1, "osc1");
  expectSameState(*lfo1, ref.lfo[0], "lfo1");
  expectSameState(*lfo2, ref.lfo[1], "lfo2");
  expectSameState(*lfo3, ref.lfo[2], "lfo3");
  expectSameState(*lfo4, ref.lfo[3], "lfo4");
  EXPECT_EQ(bits(vca->time), bits(ref.vca.time));
  EXPECT_EQ(bits(vca->level), bits(ref.vca.level));
  // The program's gate is widened to int32_t to compare with the reference's.
  EXPECT_EQ(int32_t{vca->gate}, ref.vca.gate);
}

// Matches what clearSurface leaves, so the reference pass draws on the same background.
std::vector<uint32_t> blankPicture() {
  return std::vector<uint32_t>(kWidth * kHeight, kBlack);
}

class DrawScopeReferenceTest : public ScopeTest, public testing::WithParamInterface<VoiceCase> {};

TEST_P(DrawScopeReferenceTest, DrawsAndLeavesTheVoiceAsTheReferencePass) {
  reference::Voice ref;
  apply(GetParam(), ref);

  // Two passes in a row, the second over the envelope the first moved on.
  // The same number of noise draws leaves the random source at the same place.
  std::vector<uint32_t> expected;
  // Only the second pass's picture is compared, because expected is remade each pass and the
  // surface is cleared before each drawScope.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    // A different seed per pass, 1234 then 1235; the reference's state is set to the same seed.
    seedRandom(1234u + pass);
    clearSurface(screen);
    drawScope();
    ref.random.state = 1234u + pass;
    expected = blankPicture();
    ref.scopePass(expected);
    // Equal next numbers show that both passes drew from their random sources the same number of
    // times.
    EXPECT_EQ(nextRandom(), ref.random()) << "pass " << pass;
  }

  const std::vector<uint32_t> actual = picture(surface_.get());
  size_t differing = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    // Every differing pixel is counted, but only the first five are reported. Index i gives column
    // i % kWidth and row i / kWidth, so with kWidth 640 index 1300 is column 20, row 2.
    if (actual[i] != expected[i] && differing++ < 5) {
      ADD_FAILURE() << "column " << i % kWidth << ", row " << i / kWidth << ": " << std::hex
                    << actual[i] << " instead of " << expected[i];
    }
  }
  EXPECT_EQ(differing, 0u);
  // Checked once, after both passes, on the state the second pass left.
  expectSameVoice(ref);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Voices, DrawScopeReferenceTest, testing::Values(
    VoiceCase{"fresh", kVoice, kLfo, kLfo, kLfo, kLfo, 100.0f, 2400.0f, false},
    VoiceCase{"default_note", kVoice, kLfo, kLfo, kLfo, kLfo, 100.0f, 2400.0f, true},
    VoiceCase{"all_lfos_sine", kVoice,
              {0.5f, 2.0f, 1.0f, 1, 0.0f}, {0.1f, 3.0f, 1.0f, 1, 0.0f},
              {0.3f, 0.5f, 1.0f, 1, 0.0f}, {0.05f, 5.0f, 1.0f, 1, 0.0f},
              100.0f, 2400.0f, true},
    VoiceCase{"lfo_waves", kVoice,
              {0.8f, 7.0f, 0.3f, 2, 1.5f}, {0.2f, 11.0f, 0.6f, 3, 0.0f},
              {0.7f, 4.0f, 1.2f, 4, 9.5f}, {0.4f, 900.0f, 1.0f, 5, 0.0f},
              100.0f, 2400.0f, true},
    VoiceCase{"voice_ramp", {1.0f, 220.0f, 1.0f, 2, 4.0f}, kLfo, kLfo, kLfo, kLfo,
              100.0f, 2400.0f, true},
    VoiceCase{"voice_saw", {2.0f, 1000.0f, 0.5f, 3, 0.0f},
              {0.5f, 2.0f, 1.0f, 1, 0.0f}, kLfo, kLfo, kLfo, 50.0f, 300.0f, true},
    VoiceCase{"voice_square", {1.0f, 330.0f, 0.25f, 4, 0.0f}, kLfo,
              {0.3f, 1.0f, 1.0f, 1, 0.0f}, kLfo, kLfo, 100.0f, 2400.0f, true},
    VoiceCase{"voice_noise", {1.0f, 450.0f, 1.0f, 5, 0.0f}, kLfo, kLfo, kLfo, kLfo,
              100.0f, 2400.0f, true},
    VoiceCase{"note_ends_in_the_pass", kVoice, {0.5f, 2.0f, 1.0f, 1, 0.0f}, kLfo, kLfo, kLfo,
              10.0f, 100.0f, true},
    VoiceCase{"deep_and_negative", {-3.0f, -500.0f, -2.0f, 1, 0.0f},
              {4.0f, 1.0f, 1.0f, 1, 0.0f}, {-2.0f, -3.0f, 1.0f, 2, 0.0f},
              {3.0f, 0.7f, -1.0f, 3, 0.0f}, {-5.0f, 0.1f, 1.0f, 4, 0.0f},
              1.0f, 10000.0f, true}),
    RowName());
// clang-format on

// Settings changed between passes are drawn from the next pass on, and what
// one pass leaves is where the next starts.
TEST_F(ScopeTest, PassesAfterAChangeDrawAsTheReferencePass) {
  // lfo3 uses wave 4 here, unlike the sines in "all_lfos_sine".
  VoiceCase lfos{"all_lfos",
                 kVoice,
                 {0.5f, 2.0f, 1.0f, 1, 0.0f},
                 {0.1f, 3.0f, 1.0f, 1, 0.0f},
                 {0.3f, 0.5f, 1.0f, 4, 0.0f},
                 {0.05f, 5.0f, 1.0f, 1, 0.0f},
                 100.0f,
                 2400.0f,
                 true};
  reference::Voice ref;
  apply(lfos, ref);

  // Each change is made to both voices before the pass.
  const std::function<void(reference::Voice&)> changes[] = {
      [](reference::Voice&) {},
      [](reference::Voice&) {},  // the same again
      [](reference::Voice& r) { lfo2->freq = r.lfo[1].freq = 3.5f; },
      [](reference::Voice& r) { osc1->phase = r.osc1.phase = 0.75f; },
      [](reference::Voice& r) { osc1->freq = r.osc1.freq = 523.25f; },
      [](reference::Voice& r) { lfo3->wave = r.lfo[2].wave = 2; },
      [](reference::Voice& r) {
        // Puts lfo2's frequency and osc1's phase back to their starting values, while the other
        // changes stay.
        lfo2->freq = r.lfo[1].freq = 3.0f;
        osc1->phase = r.osc1.phase = 1.0f;
      },
  };
  // Neither voice is reset between passes, so each pass starts from what the previous one left in
  // both.
  for (size_t pass = 0; pass < std::size(changes); ++pass) {
    changes[pass](ref);
    clearSurface(screen);
    drawScope();
    std::vector<uint32_t> expected = blankPicture();
    ref.scopePass(expected);
    // The whole picture is compared, and a mismatch is reported with the pass number.
    EXPECT_EQ(picture(surface_.get()), expected) << "pass " << pass;
    expectSameVoice(ref);
  }
}

}  // namespace
