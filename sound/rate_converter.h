#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SpeexResamplerState_;

// Takes 16-bit stereo frames from the stream's rate to a device's, as 32-bit
// float frames (full scale 1), with the Speex resampler at its default
// quality: from 44100 to 48000 Hz it keeps the band flat to its top and what
// it adds to a sine far below it, in about the time libsamplerate's fastest
// converter takes, which loses the top of the band (bench/rate_converter_bench
// measures both; bench/README.md holds the figures).
// One converter carries one continuous stream: its filter runs on across
// calls, so a stream converted a stretch at a time is the same as one
// converted at once. Everything it needs is allocated when it is made; a
// conversion allocates nothing.
class RateConverter {
 public:
  // At most `stretchFrames` frames are converted per call.
  RateConverter(int fromRate, int toRate, int64_t stretchFrames = kStretchFrames);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // Whether the resampler took the rates.
  bool ready() const { return state_ != nullptr; }
  int fromRate() const { return fromRate_; }
  int toRate() const { return toRate_; }

  // Converts `count` frames (at most the stretch) and returns the frames made,
  // interleaved left and right, valid until the next call.
  std::span<const float> convert(const int16_t* frames, int64_t count);

  // Frames at the device's rate that take as long to play as `frames` at the
  // stream's, and the other way round; both round down.
  int64_t toDeviceFrames(int64_t frames) const { return frames * toRate_ / fromRate_; }
  int64_t toStreamFrames(int64_t frames) const { return frames * fromRate_ / toRate_; }

  static constexpr int64_t kStretchFrames = 1024;

 private:
  int fromRate_;
  int toRate_;
  int64_t stretchFrames_;
  SpeexResamplerState_* state_ = nullptr;
  std::vector<float> input_;
  std::vector<float> output_;
};
