// What a listener hears after a few settings or key presses: half a second of
// the voice, rendered as the stream renders it, judged by its pitch, its peak
// and its loudness.
#include "support/listening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "base/stream_format.h"
#include "support/fresh_voice.h"
#include "support/row_name.h"
#include "synth/frame_renderer.h"
#include "synth/random.h"
#include "synth/voice.h"

namespace {

using listening::Sound;

constexpr int kHalfSecond = 22050;
constexpr double kNote63Hz = 587.32953;  // note n sounds at 440 * 2^((n - 58) / 12)

void press(unsigned char key, int times = 1) {
  testing::internal::CaptureStdout();  // every key prints its status report
  for (int i = 0; i < times; ++i) {
    handleCommandKey(key);
  }
  testing::internal::GetCapturedStdout();
}

// The next `frames` frames of the voice, in blocks as the stream asks for
// them; both channels always carry the same sample.
Sound listen(int frames) {
  Sound left;
  std::vector<int16_t> block(kChannels * kFramesPerBlock);
  for (int done = 0; done < frames; done += kFramesPerBlock) {
    const int count = std::min(kFramesPerBlock, frames - done);
    renderFrames(block.data(), count * 4);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(block[2 * i], block[2 * i + 1]) << "frame " << done + i;
      left.push_back(block[2 * i]);
    }
  }
  return left;
}

// A note that holds its level: no attack, and a decay so long that the level
// stays within a ten-thousandth of the peak for the time listened.
void holdLevel() {
  vca->attack = 0.0f;
  vca->decay = 1.0e7f;
}

// Press "+" until osc1 plays wave w (1 sine to 5 noise), then "x".
void playNote63OnWave(int w) {
  holdLevel();
  press('+', w);
  press('x');
}

struct Audible {
  const char* name;
  std::function<void()> play;
  std::function<void(const Sound&)> heard;  // the next half second
};

void PrintTo(const Audible& a, std::ostream* os) {
  *os << a.name;
}

// To a cent, finer than an ear tells pitches apart; the position's float
// rounding alone moves a pitch by up to a fifth of a cent.
void expectPitch(const Sound& s, double hz) {
  EXPECT_NEAR(listening::frequency(s), hz, hz * 5.8e-4);
}

const Audible kAudible[] = {
    {"note_58_is_440_hz_peaking_at_10000", [] { playNote(58); },
     [](const Sound& s) {
       expectPitch(s, 440.0);
       EXPECT_GE(listening::peak(s), 9990);  // the top of the envelope
       EXPECT_LE(listening::peak(s), 10000);
     }},
    {"note_70_is_880_hz", [] { playNote(70); }, [](const Sound& s) { expectPitch(s, 880.0); }},
    {"x_is_587_hz", [] { press('x'); }, [](const Sound& s) { expectPitch(s, kNote63Hz); }},
    {"a_pitch_of_infinity_then_x_is_587_hz",
     [] {
       press('x');
       press('a', 1431);  // note 1494, whose pitch is beyond the largest float
       listen(8192);
       ASSERT_EQ(float{osc1->freq}, std::numeric_limits<float>::infinity());
       press('x');
     },
     [](const Sound& s) {
       expectPitch(s, kNote63Hz);
       EXPECT_GE(listening::peak(s), 9990);
     }},
    {"lfo2_vibrato_stays_between_its_lowest_and_highest_period",
     [] {
       lfo2->freq = 5.0f;
       lfo2->ampl = 0.05f;  // the pitch moves by 5 % either way
       press('x');
     },
     [](const Sound& s) {
       const std::vector<double> p = listening::periods(s);
       const auto [shortest, longest] = std::minmax_element(p.begin(), p.end());
       // Each cycle is measured to a ten-thousandth of its length.
       const double shortestPossible = 1.0 / (1.05 * kNote63Hz);
       const double longestPossible = 1.0 / (0.95 * kNote63Hz);
       EXPECT_GE(*shortest, 0.9999 * shortestPossible);
       EXPECT_LE(*longest, 1.0001 * longestPossible);
       EXPECT_LT(*shortest, 1.01 * shortestPossible);  // it reaches both ends
       EXPECT_GT(*longest, 0.99 * longestPossible);
     }},
    {"lfo1_tremolo_stays_between_its_lowest_and_highest_peak",
     [] {
       holdLevel();
       lfo1->freq = 2.0f;
       lfo1->ampl = 0.5f;  // the amplitude moves by half either way
       press('x');
     },
     [](const Sound& s) {
       const std::vector<int32_t> p = listening::cyclePeaks(s);
       const auto [lowest, highest] = std::minmax_element(p.begin(), p.end());
       EXPECT_GE(*lowest, 0.999 * 5000);  // a sample falls a little short of a cycle's top
       EXPECT_LE(*highest, 15000);
       EXPECT_LT(*lowest, 1.01 * 5000);  // it reaches both ends
       EXPECT_GT(*highest, 0.99 * 15000);
       expectPitch(s, kNote63Hz);
     }},
    {"a_closed_gate_is_silent", [] {}, [](const Sound& s) { EXPECT_EQ(listening::peak(s), 0); }},
    {"a_note_switched_off_is_silent",
     [] {
       press('x');
       listen(8192);
       vca->noteOff();
     },
     [](const Sound& s) { EXPECT_EQ(listening::peak(s), 0); }},
    {"the_sine_has_a_sine_s_loudness", [] { playNote63OnWave(1); },
     [](const Sound& s) {
       expectPitch(s, kNote63Hz);
       EXPECT_NEAR(listening::rms(s) / listening::peak(s), 1.0 / std::sqrt(2.0), 0.002);
     }},
    {"the_ramp_climbs_over_ten_cycles",
     [] {
       osc1->ampl = 0.03f;  // 0 to 3000: inside the 16-bit range
       playNote63OnWave(2);
     },
     [](const Sound& s) {
       expectPitch(s, kNote63Hz / 10.0);
       // Half a second holds 29.4 cycles of the ramp: its mean and loudness
       // are those of whole cycles to a percent.
       EXPECT_LE(*std::min_element(s.begin(), s.end()), 4);
       EXPECT_GE(*std::min_element(s.begin(), s.end()), 0);
       EXPECT_NEAR(listening::peak(s), 3000, 2);
       EXPECT_NEAR(listening::mean(s), 1500, 15);
       EXPECT_NEAR(listening::rms(s) / listening::peak(s), 1.0 / std::sqrt(3.0), 0.006);
     }},
    {"the_ramp_less_one_half_climbs_below_zero",
     [] {
       osc1->ampl = 0.03f;  // -5000 to -2000
       playNote63OnWave(3);
     },
     [](const Sound& s) {
       expectPitch(s, kNote63Hz / 10.0);
       EXPECT_NEAR(*std::max_element(s.begin(), s.end()), -2000, 2);
       EXPECT_NEAR(listening::peak(s), 5000, 2);
       EXPECT_NEAR(listening::mean(s), -3500, 15);
     }},
    {"the_square_holds_three_levels_a_third_of_the_cycle_each", [] { playNote63OnWave(4); },
     [](const Sound& s) {
       expectPitch(s, kNote63Hz);
       const int32_t top = listening::peak(s);
       EXPECT_NEAR(top, 10000, 10);
       int levels[3] = {0, 0, 0};
       for (const int16_t v : s) {
         ASSERT_TRUE(v == 0 || std::abs(std::abs(v) - top) <= 10) << v;
         ++levels[v < 0 ? 0 : (v == 0 ? 1 : 2)];
       }
       for (const int n : levels) {
         EXPECT_NEAR(n, kHalfSecond / 3, kHalfSecond / 100);
       }
     }},
    {"the_noise_rests_at_minus_half_and_spikes_above", [] { playNote63OnWave(5); },
     [](const Sound& s) {
       // At 587 Hz about one frame in 149 is a hit, a spike of up to 1.6
       // times the amplitude; the others rest at minus half of it.
       const auto resting =
           std::count_if(s.begin(), s.end(), [](int16_t v) { return std::abs(v + 5000) <= 5; });
       EXPECT_NEAR(static_cast<double>(kHalfSecond - resting), kHalfSecond / 149.0,
                   kHalfSecond / 149.0 / 3.0);
       EXPECT_GE(*std::min_element(s.begin(), s.end()), -5005);
       EXPECT_GT(*std::max_element(s.begin(), s.end()), 5000);
       EXPECT_LE(listening::peak(s), 16000);
     }},
};

class ListeningTest : public testing::TestWithParam<Audible> {
 protected:
  void SetUp() override {
    freshVoice();
    seedRandom(1);
    osc1WaveSel = lfo1WaveSel = lfo2WaveSel = lfo3WaveSel = lfo4WaveSel = 0;
  }
};

TEST_P(ListeningTest, SoundsAsSet) {
  GetParam().play();
  GetParam().heard(listen(kHalfSecond));
}

INSTANTIATE_TEST_SUITE_P(Settings, ListeningTest, testing::ValuesIn(kAudible), RowName());

}  // namespace
