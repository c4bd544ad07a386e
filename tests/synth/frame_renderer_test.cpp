/*
 * Tests renderFrames, which fills a byte buffer with interleaved 16-bit stereo frames from the
 * shared voice globals (osc1, four LFOs, vca, note), and tests noteFrequency. Each fixture test
 * starts from freshVoice and a random seed of 1, so runs repeat exactly. The length passed is in
 * bytes, four per frame, and the LFOs move osc1's live values aFreq, aAmpl and aPhase relative to
 * its base ones. BitExactTest runs the same settings through reference::Voice and demands that
 * every sample match.
 */
#include "synth/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/fresh_voice.h"
#include "support/reference_voice.h"
#include "support/row_name.h"
#include "synth/note_frequency.h"
#include "synth/random.h"

namespace {

// Laid out as one rendered frame, so that a vector of Frames can be handed over as the raw buffer.
struct Frame {
  int16_t left;
  int16_t right;
};

class FrameRendererTest : public testing::Test {
 protected:
  void SetUp() override {
    freshVoice();
    seedRandom(1);
  }

  // Each call advances the shared voice state, just as a real render does.
  std::vector<Frame> render(int frames) {
    std::vector<Frame> out(frames);
    renderFrames(out.data(), frames * 4);
    return out;
  }
};

TEST_F(FrameRendererTest, ZeroLengthWritesNothingAndSixWritesOneFrame) {
  vca->noteOn();
  std::vector<unsigned char> buffer(8, 0xAA);
  renderFrames(buffer.data(), 0);
  EXPECT_EQ(buffer, std::vector<unsigned char>(8, 0xAA));
  // A negative length is treated like zero, and all eight 0xAA bytes stay untouched.
  renderFrames(buffer.data(), -4);
  EXPECT_EQ(buffer, std::vector<unsigned char>(8, 0xAA));

  for (int i = 0; i < 100; ++i) {
    render(1);  // let the level rise so the frame is not silent
  }
  // Six bytes hold one whole frame and half of another; only the whole frame is written, so bytes
  // 4 and 5 keep 0xAA.
  renderFrames(buffer.data(), 6);
  EXPECT_NE(std::memcmp(buffer.data(), "\xAA\xAA\xAA\xAA", 4), 0);
  EXPECT_EQ(buffer[4], 0xAA);
  EXPECT_EQ(buffer[5], 0xAA);
}

TEST_F(FrameRendererTest, LfoWithoutFrequencyOrAmplitudeDoesNotModulate) {
  for (Oscillator* lfo : {lfo1, lfo2, lfo3, lfo4}) {
    lfo->wave = 2;  // a ramp, whose output is not zero once it moves
  }
  lfo1->freq = 0.0f;  // amplitude 1, no frequency
  lfo2->ampl = 0.0f;  // frequency, no amplitude
  lfo2->freq = 5.0f;
  lfo3->freq = 0.0f;
  lfo4->ampl = 0.0f;
  lfo4->freq = 7.0f;
  lfo1->pos = 0.5f;
  lfo3->pos = 0.5f;
  // Each LFO lacks either frequency or amplitude, so even those set to pos 0.5 output nothing, and
  // after three frames osc1's live values still equal its base values.
  render(3);
  EXPECT_EQ(float{osc1->aAmpl}, float{osc1->ampl});
  EXPECT_EQ(float{osc1->aFreq}, float{osc1->freq});
  EXPECT_EQ(float{osc1->aPhase}, float{osc1->phase});
}

TEST_F(FrameRendererTest, LfoOutputsActAsRelativeDeviations) {
  // Ramps at 22050 Hz output pos * ampl = 0.5 * ampl after their first tick.
  lfo1->wave = 2;
  lfo1->freq = 22050.0f;  // +0.5 on the amplitude
  lfo2->wave = 2;
  lfo2->freq = 22050.0f;  // +0.5 on the frequency
  lfo4->wave = 2;
  lfo4->freq = 22050.0f;
  lfo4->ampl = -1.0f;  // -0.5 on the frequency, after lfo2
  render(1);
  // lfo2's +0.5 gives 1.5 * 440, and lfo4's -0.5 then halves that to 0.75 * 440, so the deviations
  // multiply rather than add to zero.
  EXPECT_EQ(float{osc1->aFreq}, 0.75f * 440.0f);
  EXPECT_EQ(float{osc1->aAmpl}, 1.5f);
  EXPECT_EQ(float{osc1->aPhase}, 1.0f);
}

TEST_F(FrameRendererTest, NoteChangeIsHeardFromTheSecondFrameOfTheNextCall) {
  render(8192);
  EXPECT_EQ(float{osc1->freq}, 440.0f);
  // note is read once at the start of a call: that call's first frame keeps the old aFreq while
  // freq is already updated.
  note = 70;
  render(1);
  EXPECT_EQ(float{osc1->aFreq}, 440.0f);  // the first frame still plays the old pitch
  EXPECT_EQ(float{osc1->freq}, noteFrequency(70));
  render(1);
  // The next call's first frame plays note 70, twelve semitones above 58 and so 880 Hz.
  EXPECT_EQ(float{osc1->aFreq}, noteFrequency(70));
  EXPECT_NEAR(noteFrequency(70), 880.0f, 0.001f);
}

TEST(NoteFrequencyTest, EqualTemperedAroundA440) {
  EXPECT_EQ(noteFrequency(58), 440.0f);
  // The frequency is 8.1757989 * 2^((note + 11) / 12), worked in double: 58 + 11 = 69 gives 440,
  // 63 gives 2^(74/12) times the base, and -11 gives the base itself.
  EXPECT_EQ(noteFrequency(63), static_cast<float>(8.1757989 * std::pow(2.0, 74.0 / 12.0)));
  EXPECT_NEAR(noteFrequency(63), 587.33f, 0.01f);
  EXPECT_NEAR(noteFrequency(-11), 8.1757989f, 1e-6f);
  // No note value overflows the sum note + 11.
  EXPECT_EQ(noteFrequency(std::numeric_limits<int32_t>::max()), INFINITY);
}

// Every sample equals the plain arithmetic, on voices that exercise each
// shortcut: LFOs at rest, active LFOs on every wave, note changes mid-block.
struct VoiceCase {
  const char* name;
  int32_t oscWave;
  int32_t lfoWave;
  // Per-LFO settings in the order lfo1 to lfo4; a frequency of 0 leaves that LFO at rest.
  float lfoFreqs[4];
  float lfoAmpls[4];
};

class BitExactTest : public testing::TestWithParam<VoiceCase> {};

// Eight full calls of 8192 frames are compared sample by sample, with the note changed before call
// 3 and the VCA retriggered before call 5. The first mismatch stops the test, and the final
// oscillator position must match too.
TEST_P(BitExactTest, RendersThePlainArithmeticToTheLastBit) {
  const VoiceCase& c = GetParam();
  freshVoice();
  seedRandom(1);
  reference::Voice plain;
  osc1->wave = c.oscWave;
  plain.osc1.wave = c.oscWave;
  Oscillator* lfos[4] = {lfo1, lfo2, lfo3, lfo4};
  for (int i = 0; i < 4; ++i) {
    lfos[i]->wave = c.lfoWave;
    lfos[i]->freq = c.lfoFreqs[i];
    lfos[i]->ampl = c.lfoAmpls[i];
    plain.lfo[i].wave = c.lfoWave;
    plain.lfo[i].freq = c.lfoFreqs[i];
    plain.lfo[i].ampl = c.lfoAmpls[i];
  }
  vca->noteOn();
  plain.vca.noteOn();

  // Each Frame spans two entries of want: left at 2 * i, right at 2 * i + 1.
  std::vector<Frame> block(8192);
  std::vector<int16_t> want(8192 * 2);
  for (int call = 0; call < 8; ++call) {
    if (call == 3) {
      note = 63;
      plain.note = 63;
    }
    if (call == 5) {
      vca->noteOn();
      plain.vca.noteOn();
    }
    renderFrames(block.data(), 8192 * 4);
    plain.render(want.data(), 8192);
    for (int i = 0; i < 8192; ++i) {
      ASSERT_EQ(block[i].left, want[2 * i]) << c.name << " call " << call << " frame " << i;
      ASSERT_EQ(block[i].right, want[2 * i + 1]);
    }
  }
  EXPECT_EQ(float{osc1->pos}, plain.osc1.pos);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, BitExactTest,
    testing::Values(
        VoiceCase{"TheDefaultVoice", 1, 1, {0, 0, 0, 0}, {1, 1, 1, 1}},
        VoiceCase{"AllFourLfosOnSines", 1, 1, {3.5f, 0.6f, 2.0f, 5.0f}, {0.2f, 0.1f, 0.3f, 0.05f}},
        VoiceCase{
            "ARampWithFourRampLfos", 2, 2, {1.0f, 0.5f, 3.0f, 4.0f}, {0.01f, 0.02f, 0.03f, 0.04f}},
        VoiceCase{
            "ASquareWithSquareLfosOneAtRest", 4, 4, {2.0f, 1.0f, 0, 6.0f}, {0.3f, 0.2f, 1, 0.1f}},
        VoiceCase{"TheNoiseWithRampLessHalfLfos",
                  5,
                  3,
                  {1.0f, 0.1f, 1.0f, 1.0f},
                  {0.1f, 0.01f, 0.1f, 0.1f}},
        VoiceCase{
            "ARampLessHalfWithNoiseLfosThreeAtRest", 3, 5, {440.0f, 0, 0, 0}, {0.5f, 1, 1, 1}}),
    RowName());

}  // namespace
