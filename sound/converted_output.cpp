/*
 * Converts the stream's int16 frames to float in stretches of at most 1024 frames, through a
 * RateConverter when the rates differ. Each stretch goes to the float output, and the worst result
 * is reported.
 */
#include "sound/converted_output.h"

#include <algorithm>

#include "base/stream_format.h"

namespace {

// Frames converted at a time.
constexpr int64_t kStretchFrames = 1024;
// Output frames a converter may make beyond the exact count for a stretch.
constexpr int64_t kConverterSlack = 8;

}  // namespace

ConvertedOutput::ConvertedOutput(std::unique_ptr<Output<float>> output, int streamRate,
                                 int outputRate)
    : output_(std::move(output)), floats_(kStretchFrames * kChannels) {
  if (outputRate != streamRate) {
    converter_ = std::make_unique<RateConverter>(streamRate, outputRate, kStretchFrames);
  }
}

int64_t ConvertedOutput::room() {
  const int64_t available = output_->room();
  if (available < 0) {
    return -1;
  }
  // Room is held back by the converter's slack, so a stretch that yields a few extra frames still
  // fits, and is then turned into stream frames. For example, 1032 free output frames leave 1024
  // to count.
  return converter_ ? streamFrames(std::max<int64_t>(available - kConverterSlack, 0)) : available;
}

std::span<const float> ConvertedOutput::convert(const int16_t* frames, int64_t count) {
  // Each call handles one stretch, and write() advances by kStretchFrames to match.
  count = std::min(count, kStretchFrames);
  if (converter_) {
    return converter_->convert(frames, count);
  }
  for (int64_t i = 0; i < count * kChannels; ++i) {
    floats_[i] = static_cast<float>(frames[i] / kFullScale);
  }
  return {floats_.data(), static_cast<size_t>(count * kChannels)};
}

WriteResult ConvertedOutput::write(const int16_t* frames, int64_t count) {
  WriteResult result = WriteResult::played;
  for (int64_t done = 0; done < count; done += kStretchFrames) {
    const std::span<const float> stretch = convert(frames + done * kChannels, count - done);
    // The converter may keep a whole stretch back and give nothing yet; nothing is written then.
    if (stretch.empty()) {
      continue;
    }
    const WriteResult written =
        output_->write(stretch.data(), static_cast<int64_t>(stretch.size()) / kChannels);
    if (written == WriteResult::failed) {
      return written;
    }
    if (written == WriteResult::underflowed) {
      result = written;
    }
  }
  return result;
}
