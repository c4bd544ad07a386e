#include "sound/rate_converter.h"

#include <speex/speex_resampler.h>

#include "base/stream_format.h"

namespace {

// Frames a call may make beyond the exact share of its input: the resampler's
// position between two output frames carries over from call to call.
constexpr int64_t kSpareFrames = 16;

}  // namespace

RateConverter::RateConverter(int fromRate, int toRate, int64_t stretchFrames)
    : fromRate_(fromRate), toRate_(toRate), stretchFrames_(stretchFrames) {
  if (fromRate <= 0 || toRate <= 0 || stretchFrames <= 0) {
    return;
  }
  int error = RESAMPLER_ERR_SUCCESS;
  state_ = speex_resampler_init(kChannels, static_cast<spx_uint32_t>(fromRate),
                                static_cast<spx_uint32_t>(toRate), SPEEX_RESAMPLER_QUALITY_DEFAULT,
                                &error);
  if (state_ == nullptr || error != RESAMPLER_ERR_SUCCESS) {
    speex_resampler_destroy(state_);
    state_ = nullptr;
    return;
  }
  // The filter's delay is not sent out as leading silence.
  speex_resampler_skip_zeros(state_);
  input_.resize(stretchFrames * kChannels);
  output_.resize((stretchFrames * toRate / fromRate + kSpareFrames) * kChannels);
}

RateConverter::~RateConverter() {
  if (state_ != nullptr) {
    speex_resampler_destroy(state_);
  }
}

std::span<const float> RateConverter::convert(const int16_t* frames, int64_t count) {
  if (state_ == nullptr || count <= 0) {
    return {};
  }
  const int64_t taken = count < stretchFrames_ ? count : stretchFrames_;
  for (int64_t i = 0; i < taken * kChannels; ++i) {
    input_[i] = static_cast<float>(frames[i] / kFullScale);
  }
  spx_uint32_t inFrames = static_cast<spx_uint32_t>(taken);
  spx_uint32_t outFrames = static_cast<spx_uint32_t>(output_.size() / kChannels);
  speex_resampler_process_interleaved_float(state_, input_.data(), &inFrames, output_.data(),
                                            &outFrames);
  return {output_.data(), static_cast<size_t>(outFrames) * kChannels};
}
