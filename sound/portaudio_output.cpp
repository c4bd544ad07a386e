#include "sound/portaudio_output.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/stream_format.h"
#include "sound/bounded_call.h"
#include "sound/fsound.h"
#include "sound/portaudio_session.h"
#include "sound/real_time_priority.h"

namespace {

constexpr std::chrono::milliseconds kCloseLimit{300};

}  // namespace

int openErrorCode(PaError error) {
  switch (error) {
    case paNoError:
      return FMOD_ERR_NONE;
    case paDeviceUnavailable:
      return FMOD_ERR_ALLOCATED;
    // A rate refused is no fault of 16-bit stereo: the device cannot be set up.
    case paInvalidSampleRate:
      return FMOD_ERR_INIT;
    case paSampleFormatNotSupported:
    case paInvalidChannelCount:
      return FMOD_ERR_OUTPUT_FORMAT;
    default:
      return FMOD_ERR_INIT;
  }
}

template <typename Sample>
std::unique_ptr<PortAudioOutput<Sample>> PortAudioOutput<Sample>::open(PaDeviceIndex device,
                                                                       const PaDeviceInfo& info,
                                                                       int rate, PaError& error) {
  constexpr PaSampleFormat kFormat = std::is_same_v<Sample, float> ? paFloat32 : paInt16;
  const PaStreamParameters parameters{device, kChannels, kFormat,
                                      std::max(info.defaultHighOutputLatency, kOutputBufferSeconds),
                                      nullptr};
  PaStream* stream = nullptr;
  {
    const RealTimeWhile asThePlayThread;
    error = Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                          paNoFlag, nullptr, nullptr);
  }
  if (error != paNoError) {
    return nullptr;
  }
  return std::unique_ptr<PortAudioOutput>(new PortAudioOutput(stream, rate));
}

template <typename Sample>
PortAudioOutput<Sample>::PortAudioOutput(PaStream* stream, int rate) : stream_(stream) {
  // Before the first write the whole buffer is free. PortAudio counts as
  // latency what the buffer holds less one period.
  bufferFrames_ = std::max<int64_t>(Pa_GetStreamWriteAvailable(stream_), 0);
  const PaStreamInfo* info = Pa_GetStreamInfo(stream_);
  const int64_t latencyFrames =
      info == nullptr ? bufferFrames_ : std::llround(info->outputLatency * rate);
  periodFrames_ = std::max<int64_t>(bufferFrames_ - latencyFrames, 0);
}

template <typename Sample>
void PortAudioOutput<Sample>::abandon() {
  // Whatever PortAudio does with it from now on, nothing here calls it again.
  noteAbandonedStream();
  stream_ = nullptr;
}

template <typename Sample>
bool PortAudioOutput<Sample>::start() {
  waitedSinceStart_ = false;
  return stream_ != nullptr && Pa_StartStream(stream_) == paNoError;
}

template <typename Sample>
bool PortAudioOutput<Sample>::stop(bool drain, std::chrono::milliseconds limit) {
  if (stream_ == nullptr) {
    return false;
  }
  PaStream* const stream = stream_;
  const bool stopped = runWithin(limit, [stream, drain] {
    if (!drain || Pa_StopStream(stream) != paNoError) {
      Pa_AbortStream(stream);
    }
  });
  if (!stopped) {
    abandon();
  }
  return stopped;
}

template <typename Sample>
void PortAudioOutput<Sample>::close() {
  if (stream_ == nullptr) {
    return;
  }
  PaStream* const stream = stream_;
  if (!runWithin(kCloseLimit, [stream] { Pa_CloseStream(stream); })) {
    abandon();
  }
  stream_ = nullptr;
}

template <typename Sample>
int64_t PortAudioOutput<Sample>::room() {
  if (stream_ == nullptr) {
    return -1;
  }
  const int64_t available = Pa_GetStreamWriteAvailable(stream_);
  if (available < 0) {
    failure_ = Pa_GetErrorText(static_cast<PaError>(available));
    return -1;
  }
  return available;
}

template <typename Sample>
int64_t PortAudioOutput<Sample>::held() const {
  if (stream_ == nullptr) {
    return 0;
  }
  const int64_t available = Pa_GetStreamWriteAvailable(stream_);
  return available < 0 ? 0 : std::max<int64_t>(bufferFrames_ - available, 0);
}

template <typename Sample>
WriteResult PortAudioOutput<Sample>::write(const Sample* frames, int64_t count) {
  const PaError error = Pa_WriteStream(stream_, frames, static_cast<unsigned long>(count));
  if (error == paNoError) {
    return WriteResult::played;
  }
  failure_ = Pa_GetErrorText(error);
  return error == paOutputUnderflowed ? WriteResult::underflowed : WriteResult::failed;
}

template <typename Sample>
WriteResult PortAudioOutput<Sample>::writeWaiting(const Sample* frames, int64_t count,
                                                  SoundClock::duration limit) {
  // The job owns what it writes: a job that misses its limit is left running.
  std::vector<Sample> samples(frames, frames + count * kChannels);
  PaStream* const stream = stream_;
  auto error = std::make_shared<std::atomic<PaError>>(paNoError);
  const auto waited = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(limit, SoundClock::duration(std::chrono::milliseconds(1))));
  const bool ended = runWithin(waited, [stream, samples = std::move(samples), count, error] {
    error->store(Pa_WriteStream(stream, samples.data(), static_cast<unsigned long>(count)));
  });
  if (!ended) {
    abandon();
    failure_ = kStoppedTaking;
    return WriteResult::stalled;
  }
  waitedSinceStart_ = true;
  if (const PaError failed = error->load(); failed != paNoError && failed != paOutputUnderflowed) {
    failure_ = Pa_GetErrorText(failed);
    return WriteResult::failed;
  }
  return WriteResult::played;
}

template class PortAudioOutput<int16_t>;
template class PortAudioOutput<float>;
