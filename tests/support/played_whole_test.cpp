// Pitch and notes heard over what played whole: a block that came late leaves
// a gap of silence in a recording, after which the note goes on where it left
// off, and neither the gap nor the seam after it may move the pitch measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "support/listening.h"

namespace {

constexpr double kHz = 587.33;
constexpr int kRate = 48000;
constexpr int64_t kStretch = 8916;  // 8192 frames at 44100 Hz, at 48000 Hz
constexpr int kLevel = 10000;

// `frames` frames of the note, then `gap` frames of silence at `at`, after
// which the note goes on from where it stopped.
listening::Recording noteWithGap(int64_t frames, int64_t at, int64_t gap) {
  listening::Recording stereo;
  for (int64_t played = 0, i = 0; played < frames; ++i) {
    int16_t sample = 0;
    if (i < at || i >= at + gap) {
      sample = static_cast<int16_t>(
          std::lround(kLevel * std::sin(2.0 * std::numbers::pi * kHz * played / kRate)));
      ++played;
    }
    stereo.insert(stereo.end(), {sample, sample});
  }
  return stereo;
}

TEST(PlayedWholeTest, AGapInsideTheStretchMovesNeitherThePitchNorWhereTheNoteIsHeard) {
  // A gap of 700 frames, some 8 periods, inside every half stretch measured.
  const listening::Recording stereo = noteWithGap(3 * kStretch, kStretch + 4000, 700);
  // What the first to the last crossing of the same frames would tell.
  const double across = listening::frequency(listening::leftChannel(stereo, kStretch, kStretch)) *
                        kRate / listening::kRate;
  EXPECT_GT(std::abs(across - kHz), kHz * 0.01);

  const auto heard = listening::firstStretchAt(stereo, kStretch, kStretch, kHz, 0.02, 1000, kRate);
  ASSERT_TRUE(heard);
  EXPECT_EQ(*heard, kStretch);
  EXPECT_NEAR(listening::pitchNear(stereo, *heard, kStretch, kHz, kRate), kHz, kHz * 1e-4);
}

TEST(PlayedWholeTest, GapsEveryFewPeriodsStillTellThePitch) {
  listening::Recording stereo = noteWithGap(2 * kStretch, 1000, 300);
  for (int64_t at = 2000; at < 2 * kStretch; at += 1500) {
    stereo.insert(stereo.begin() + 2 * at, 2 * 100, int16_t{0});
  }
  EXPECT_NEAR(listening::pitchAt(stereo, 0, 2 * kStretch, kRate), kHz, kHz * 1e-4);
}

// Frames gone missing at a seam, with no silence to tell where, and a gap a
// resampler left a little noise in.
TEST(PlayedWholeTest, ASeamWithoutSilenceOrANoisyGapMovesNeitherThePitch) {
  listening::Recording stereo = noteWithGap(2 * kStretch, 0, 0);
  stereo.erase(stereo.begin() + 2 * 3000, stereo.begin() + 2 * 3030);
  for (int64_t i = 0; i < 200; ++i) {
    const int16_t noise = static_cast<int16_t>(i % 7 - 3);
    stereo.insert(stereo.begin() + 2 * (6000 + i), {noise, noise});
  }
  EXPECT_NEAR(listening::pitchNear(stereo, 0, 2 * kStretch, kHz, kRate), kHz, kHz * 1e-4);
  EXPECT_TRUE(listening::firstStretchAt(stereo, 0, kStretch, kHz, 0.02, 1000, kRate));
}

TEST(PlayedWholeTest, AStretchThatIsMostlySilenceIsNotTheNote) {
  // A quarter stretch of the note, then silence.
  const listening::Recording stereo = noteWithGap(kStretch / 4, kStretch / 4, 2 * kStretch);
  EXPECT_FALSE(listening::firstStretchAt(stereo, 0, kStretch, kHz, 0.02, 1000, kRate));
}

TEST(PlayedWholeTest, ANoteAtAnotherPitchIsNotTheNote) {
  const listening::Recording stereo = noteWithGap(2 * kStretch, kStretch, 500);
  EXPECT_FALSE(listening::firstStretchAt(stereo, 0, kStretch, kHz * 1.06, 0.02, 1000, kRate));
}

TEST(PlayedWholeTest, TheRunsLieBetweenGapsAwayFromTheirEdges) {
  const listening::Recording stereo = noteWithGap(2000, 1000, 10);
  const auto runs = listening::wholeRuns(stereo, 0, 2010);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(int64_t{0}, 1000 - listening::kGapEdgeFrames));
  EXPECT_EQ(runs[1], std::make_pair(1010 + listening::kGapEdgeFrames, int64_t{2010}));
}

// A three-level square wave, a third of every cycle at 0, in a take that has
// no gaps: its zeros are the wave's own, and only a take known to be gapless
// hears it.
TEST(PlayedWholeTest, ASquareWavesZerosAreItsOwnInATakeWithoutGaps) {
  listening::Recording stereo;
  for (int64_t i = 0; i < 2 * kStretch; ++i) {
    const double phase = std::fmod(kHz * static_cast<double>(i) / kRate, 1.0);
    const int16_t sample = phase < 1.0 / 3.0 ? kLevel : phase < 2.0 / 3.0 ? 0 : -kLevel;
    stereo.insert(stereo.end(), {sample, sample});
  }
  EXPECT_FALSE(listening::firstStretchAt(stereo, 0, kStretch, kHz, 0.02, 1000, kRate));
  const auto heard = listening::firstStretchAt(stereo, 0, kStretch, kHz, 0.02, 1000, kRate,
                                               listening::Gaps::kNone);
  ASSERT_TRUE(heard);
  EXPECT_EQ(*heard, 0);
}

}  // namespace
