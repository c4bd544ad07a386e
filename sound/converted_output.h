#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sound/output.h"
#include "sound/rate_converter.h"

// The stream's 16-bit frames played on an output that takes float frames (a
// JACK client, or a device opened at another rate than the stream's): scaled
// to full scale 1 and, where the output plays at another rate, converted to
// it by RateConverter on the way. Frame counts are the stream's.
class ConvertedOutput : public StreamOutput {
 public:
  ConvertedOutput(std::unique_ptr<Output<float>> output, int streamRate, int outputRate);
  // Whether the converter took the rates.
  bool ready() const { return !converter_ || converter_->ready(); }

  bool start() override { return output_->start(); }
  bool stop(bool drain, std::chrono::milliseconds limit) override {
    return output_->stop(drain, limit);
  }
  bool close() override { return output_->close(); }
  int64_t room() override;
  int64_t held() const override { return streamFrames(output_->held()); }
  int64_t periodFrames() const override { return streamFrames(output_->periodFrames()); }
  WriteResult write(const int16_t* frames, int64_t count) override;
  const char* failure() const override { return output_->failure(); }

 private:
  // The stream's frames that play as long as `frames` of the output.
  int64_t streamFrames(int64_t frames) const {
    return converter_ ? converter_->toStreamFrames(frames) : frames;
  }
  // Up to a stretch of frames as the output takes them, valid until the next
  // call; empty while the converter keeps them.
  std::span<const float> convert(const int16_t* frames, int64_t count);

  std::unique_ptr<Output<float>> output_;
  // Set for an output at another rate than the stream's.
  std::unique_ptr<RateConverter> converter_;
  std::vector<float> floats_;
};
