#include "sound/rate_converter.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "support/listening.h"
#include "tests/sound/counted_new.h"

namespace {

constexpr int kStreamRate = 44100;
// Note 63, as the synth plays it after "x", at the synth's level.
constexpr double kNoteHz = 587.33;
constexpr double kLevel = 10000.0;
// A second of the stream.
constexpr int64_t kFrames = kStreamRate;

// 16-bit stereo frames of a sine, left equal to right.
std::vector<int16_t> sineFrames(double hz, int64_t frames) {
  std::vector<int16_t> samples(2 * frames);
  for (int64_t i = 0; i < frames; ++i) {
    const double value = kLevel * std::sin(2.0 * std::numbers::pi * hz * i / kStreamRate);
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(value));
  }
  return samples;
}

// Converts `frames` in calls of `stretch` frames each; every frame made.
std::vector<float> convertInStretches(RateConverter& converter, const std::vector<int16_t>& frames,
                                      int64_t stretch) {
  std::vector<float> made;
  const int64_t count = static_cast<int64_t>(frames.size() / 2);
  for (int64_t at = 0; at < count; at += stretch) {
    const std::span<const float> out =
        converter.convert(frames.data() + 2 * at, std::min(stretch, count - at));
    made.insert(made.end(), out.begin(), out.end());
  }
  return made;
}

// One channel back at 16-bit scale, from frame `first` on.
listening::Sound channel(const std::vector<float>& stereo, int side, int64_t first) {
  listening::Sound sound;
  for (size_t i = 2 * first + side; i < stereo.size(); i += 2) {
    sound.push_back(static_cast<int16_t>(std::lround(stereo[i] * 32768.0)));
  }
  return sound;
}

class RateConverterTest : public testing::TestWithParam<int> {};

// A listener hears the same note at the same loudness, for as long, in both
// channels alike.
TEST_P(RateConverterTest, KeepsPitchLevelAndLength) {
  const int deviceRate = GetParam();
  RateConverter converter(kStreamRate, deviceRate);
  ASSERT_TRUE(converter.ready());
  const std::vector<int16_t> in = sineFrames(kNoteHz, kFrames);
  const std::vector<float> out = convertInStretches(converter, in, RateConverter::kStretchFrames);

  // Short of the filter's delay (under 64 frames of the stream), every frame
  // of the second is there.
  const int64_t made = static_cast<int64_t>(out.size() / 2);
  EXPECT_LE(made, deviceRate);
  EXPECT_GE(made, deviceRate - converter.toDeviceFrames(64));

  // Past the filter's first response.
  const listening::Sound left = channel(out, 0, deviceRate / 100);
  EXPECT_EQ(left, channel(out, 1, deviceRate / 100));
  const double pitch = listening::frequency(left) * deviceRate / listening::kRate;
  EXPECT_NEAR(pitch, kNoteHz, kNoteHz * 1e-4);
  EXPECT_NEAR(listening::rms(left) / (kLevel / std::numbers::sqrt2), 1.0, 0.005);
  EXPECT_NEAR(listening::peak(left), kLevel, kLevel * 0.005);
}

// A stream converted a stretch at a time, in stretches of any size, is the
// stream converted in one go: the boundaries add nothing, no click.
TEST_P(RateConverterTest, StretchBoundariesAddNothing) {
  const int deviceRate = GetParam();
  const std::vector<int16_t> in = sineFrames(kNoteHz, kFrames);
  RateConverter whole(kStreamRate, deviceRate, kFrames);
  const std::vector<float> once = convertInStretches(whole, in, kFrames);
  for (const int64_t stretch :
       {int64_t{1}, int64_t{7}, int64_t{333}, RateConverter::kStretchFrames}) {
    RateConverter pieces(kStreamRate, deviceRate);
    const std::vector<float> inPieces = convertInStretches(pieces, in, stretch);
    ASSERT_EQ(inPieces.size(), once.size()) << "stretches of " << stretch;
    EXPECT_EQ(inPieces, once) << "stretches of " << stretch;
  }
  // And past the filter's first response no step between two frames is
  // larger than the sine's steepest.
  const double steepest = 2.0 * std::numbers::pi * kNoteHz / deviceRate * kLevel / 32768.0;
  for (size_t i = 2 * (deviceRate / 100); i < once.size(); i += 2) {
    ASSERT_LE(std::abs(once[i] - once[i - 2]), steepest * 1.01) << "frame " << i / 2;
  }
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, RateConverterTest, testing::Values(48000, 96000, 22050),
                         [](const testing::TestParamInfo<int>& row) {
                           return "To" + std::to_string(row.param) + "Hz";
                         });

TEST(RateConverterTest, SilenceStaysSilent) {
  RateConverter converter(kStreamRate, 48000);
  const std::vector<int16_t> silence(2 * kFrames);
  for (const float sample : convertInStretches(converter, silence, RateConverter::kStretchFrames)) {
    ASSERT_EQ(sample, 0.0f);
  }
}

// The play thread converts every block: no allocation, and the heap is left
// as it was.
TEST(RateConverterTest, ConvertingAllocatesNothing) {
  RateConverter converter(kStreamRate, 48000);
  const std::vector<int16_t> in = sineFrames(kNoteHz, RateConverter::kStretchFrames);
  const int64_t allocatedBefore = allocationsOnThisThread();
  const struct mallinfo2 before = mallinfo2();
  for (int block = 0; block < 64; ++block) {
    converter.convert(in.data(), RateConverter::kStretchFrames);
  }
  const struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(allocationsOnThisThread(), allocatedBefore);
  EXPECT_EQ(after.uordblks, before.uordblks);
  EXPECT_EQ(after.hblkhd, before.hblkhd);
}

TEST(RateConverterTest, RefusesRatesThatAreNone) {
  EXPECT_FALSE(RateConverter(kStreamRate, 0).ready());
  EXPECT_FALSE(RateConverter(0, 48000).ready());
  EXPECT_FALSE(RateConverter(kStreamRate, -48000).ready());
  RateConverter refused(kStreamRate, 0);
  const int16_t frame[2] = {1000, 1000};
  EXPECT_TRUE(refused.convert(frame, 1).empty());
}

}  // namespace
