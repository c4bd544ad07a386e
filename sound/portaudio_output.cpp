/*
 * Wraps one PortAudio output-only stream, opened with no callback so frames go in by blocking
 * writes, behind the Output interface. Opening measures the buffer and period once, from the write
 * space before any write. Stop and close run their PortAudio calls through BoundedCall, so they
 * return within a limit. A stop that misses its limit stays in pending_; from then on start and
 * stop refuse, room reports failure and held reports 0, until close aborts the stream, waits for
 * that stop and closes it.
 */
#include "sound/portaudio_output.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "base/asynchronous_signals.h"
#include "base/stream_format.h"
#include "sound/bounded_call.h"
#include "sound/fsound.h"
#include "sound/host_error.h"
#include "sound/portaudio_session.h"
#include "sound/real_time_priority.h"

namespace {

// How long close waits for its abort-and-close call before leaving it running inside PortAudio.
constexpr std::chrono::milliseconds kCloseLimit{300};

}  // namespace

// A busy device maps to FMOD_ERR_ALLOCATED, and a refused format or channel count to
// FMOD_ERR_OUTPUT_FORMAT; every other error, a refused rate among them, maps to FMOD_ERR_INIT.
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
  // The sample type picks the PortAudio format at compile time: float streams get paFloat32,
  // int16_t streams paInt16.
  constexpr PaSampleFormat kFormat = std::is_same_v<Sample, float> ? paFloat32 : paInt16;
  // The suggested latency is the larger of the device's default high latency and
  // kOutputBufferSeconds, so the buffer holds at least that much; no host-specific settings are
  // passed.
  const PaStreamParameters parameters{device, kChannels, kFormat,
                                      std::max(info.defaultHighOutputLatency, kOutputBufferSeconds),
                                      nullptr};
  PaStream* stream = nullptr;
  {
    const RealTimeWhile asThePlayThread;
    // The threads the stream's host API starts for it (the pulse plugin's
    // client) take no asynchronous signal.
    const AsynchronousSignalsBlocked forItsThreads;
    // With no callback and no input parameters, the stream is output-only and written with
    // Pa_WriteStream; PortAudio picks the frames per buffer.
    error = Pa_OpenStream(&stream, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                          paNoFlag, nullptr, nullptr);
  }
  if (error != paNoError) {
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it and new is used here.
  return std::unique_ptr<PortAudioOutput>(new PortAudioOutput(stream, rate));
}

// Worked example: 19200 frames free at first (0.4 s at 48000 Hz) and an output latency of 0.39 s
// give 18720 latency frames and a period of 480. With no stream info the period is 0, and a
// negative (error) write space gives a buffer of 0.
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
PortAudioOutput<Sample>::~PortAudioOutput() {
  // Once a close has started, closing_ stays set, so the destructor starts no second abort on the
  // same stream.
  if (!closing_) {
    close();
  }
}

template <typename Sample>
bool PortAudioOutput<Sample>::start() {
  // Refused while a timed-out stop is still pending, and after the stream is closed.
  return !pending_ && stream_ != nullptr && Pa_StartStream(stream_) == paNoError;
}

template <typename Sample>
bool PortAudioOutput<Sample>::stop(bool drain, std::chrono::milliseconds limit) {
  if (pending_ || stream_ == nullptr) {
    return false;
  }
  // The call takes its own copy of the pointer and never touches this object.
  PaStream* const stream = stream_;
  const BoundedCall call([stream, drain] {
    // With drain, Pa_StopStream plays out what the buffer holds; if it fails, or without drain,
    // the stream is aborted and its frames dropped.
    if (!drain || Pa_StopStream(stream) != paNoError) {
      Pa_AbortStream(stream);
    }
  });
  if (!call.waitFor(limit)) {
    // The stop stays pending and keeps its call, which close waits on before closing the stream.
    pending_ = call;
    return false;
  }
  return true;
}

template <typename Sample>
bool PortAudioOutput<Sample>::close() {
  if (stream_ == nullptr) {
    return true;
  }
  // A close retried after a timeout waits again on the same call rather than aborting the stream a
  // second time.
  if (!closing_) {
    PaStream* const stream = stream_;
    // Aborting first drops what the buffer holds. Waiting for a pending stop before Pa_CloseStream
    // keeps the close from running while that stop is still inside the stream.
    closing_.emplace([stream, pending = pending_] {
      Pa_AbortStream(stream);
      if (pending) {
        pending->wait();
      }
      Pa_CloseStream(stream);
    });
  }
  if (!closing_->waitFor(kCloseLimit)) {
    // Left inside PortAudio: it is never terminated from now on.
    noteAbandonedStream();
    return false;
  }
  // The members are cleared only after the call returned, so a missed limit leaves stream_ set for
  // a later close.
  stream_ = nullptr;
  pending_.reset();
  closing_.reset();
  return true;
}

template <typename Sample>
int64_t PortAudioOutput<Sample>::room() {
  // -1 always comes with failure_ set: kStoppedTaking while a stop is pending, or the text of the
  // negative PaError that Pa_GetStreamWriteAvailable returns.
  if (pending_) {
    failure_ = kStoppedTaking;
    return -1;
  }
  // Makes this thread the one whose host errors are recorded for this call
  // (sound/portaudio_session.h).
  recordHostErrorsOfThisThread();
  const int64_t available = Pa_GetStreamWriteAvailable(stream_);
  if (available < 0) {
    failure_ = errorText(static_cast<PaError>(available));
    return -1;
  }
  return available;
}

template <typename Sample>
int64_t PortAudioOutput<Sample>::held() const {
  if (pending_) {
    return 0;
  }
  const int64_t available = Pa_GetStreamWriteAvailable(stream_);
  // Held is the buffer less its free space, and never negative. For example, a buffer of 19200
  // with 15000 free holds 4200; an error reports 0.
  return available < 0 ? 0 : std::max<int64_t>(bufferFrames_ - available, 0);
}

template <typename Sample>
WriteResult PortAudioOutput<Sample>::write(const Sample* frames, int64_t count) {
  recordHostErrorsOfThisThread();
  const PaError error = Pa_WriteStream(stream_, frames, static_cast<unsigned long>(count));
  if (error == paNoError) {
    return WriteResult::played;
  }
  failure_ = errorText(error);
  // Both outcomes set failure_; an underflow is told apart from other failures so the caller can
  // count it separately.
  return error == paOutputUnderflowed ? WriteResult::underflowed : WriteResult::failed;
}

// The member definitions live in this file, so both sample types the header allows are
// instantiated here.
template class PortAudioOutput<int16_t>;
template class PortAudioOutput<float>;
