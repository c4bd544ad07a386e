#include "sound/output_device.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "base/asynchronous_signals.h"
#include "base/stream_format.h"
#include "sound/bounded_call.h"
#include "sound/fsound.h"
#include "sound/portaudio_session.h"
#include "sound/real_time_priority.h"
#include "sound/take_watch.h"

namespace {

// Room for a whole 8192-frame block at 44100 Hz and more, so that the next
// block is filled while the one before it is heard.
constexpr double kLatencySeconds = 0.4;
// What FSOUND_Init writes beyond what the device can hold, so that it must
// play (or pass on) some of it: about 23 ms at 44100 Hz.
constexpr int64_t kProofFrames = 1024;
// Frames converted to floats at a time, for JACK and for a device at another
// rate.
constexpr int64_t kFloatStretchFrames = 1024;
// The rates a device may give as its own: those of real cards and servers.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;
// How long the proof silence may wait for the device to take a frame: a
// server's stream may take its first frames late.
constexpr SoundClock::duration kProofPatience = std::chrono::seconds(2);
// The wait between two looks at a full device's room: a fraction of a period,
// and few enough wake-ups to cost nothing.
constexpr SoundClock::duration kRoomPoll = std::chrono::milliseconds(5);
// Device frames a converter may make beyond the exact count for a stretch.
constexpr int64_t kConverterSlack = 8;
// Stop and close together stay inside the second a user waits on quitting.
constexpr std::chrono::milliseconds kStopLimit{700};
// The proof's stop may wait for what a server's stream holds to play
// (0.4 s), however slow the build.
constexpr std::chrono::milliseconds kProofStopLimit{5000};
constexpr std::chrono::milliseconds kCloseLimit{300};
constexpr const char* kStoppedTaking = "the device stopped taking sound";

// The device's own rate (the card's or the server's default); 0 when it
// gives none that a device plays at.
int ownRateOf(const PaDeviceInfo& info) {
  const double rate = info.defaultSampleRate;
  return rate >= kLowestRate && rate <= kHighestRate ? static_cast<int>(std::lround(rate)) : 0;
}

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

int OutputDevice::open(PaDeviceIndex device, int rate) {
  close();
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (info == nullptr) {
    return FMOD_ERR_INIT;
  }
  // Named only once open: a device that never opened is not lost.
  name_.clear();
  rate_ = rate;
  const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
  const PaHostApiTypeId type = api != nullptr ? api->type : paInDevelopment;
  if (type == paJACK) {
    const int error = openJack(info->name, rate);
    if (error == FMOD_ERR_NONE) {
      hostApi_ = type;
      name_ = info->name;
    }
    return error;
  }
  PaSampleFormat format = paInt16;
  int deviceRate = rate;
  PaError error = openAt(device, *info, rate, format);
  // A device that does not take the stream's rate plays at its own, and the
  // stream is converted to it as it goes.
  if (const int own = ownRateOf(*info); error == paInvalidSampleRate && own != 0 && own != rate) {
    converter_ = std::make_unique<RateConverter>(rate, own, kFloatStretchFrames);
    format = paFloat32;
    deviceRate = own;
    error = converter_->ready() ? openAt(device, *info, own, format) : paInvalidSampleRate;
  }
  if (error != paNoError) {
    stream_ = nullptr;
    converter_.reset();
    return openErrorCode(error);
  }
  if (format == paFloat32) {
    floatFrames_.resize(kFloatStretchFrames * kChannels);
  }
  // Before the first write the whole buffer is free. PortAudio counts as
  // latency what the buffer holds less one period.
  bufferFrames_ = std::max<int64_t>(Pa_GetStreamWriteAvailable(stream_), 0);
  const PaStreamInfo* stream = Pa_GetStreamInfo(stream_);
  const int64_t latencyFrames =
      stream == nullptr ? bufferFrames_ : std::llround(stream->outputLatency * deviceRate);
  periodFrames_ = streamFrames(std::max<int64_t>(bufferFrames_ - latencyFrames, 0));
  if (!playsSilence()) {
    close();
    return FMOD_ERR_INIT;
  }
  hostApi_ = type;
  name_ = info->name;
  return FMOD_ERR_NONE;
}

int OutputDevice::openJack(const std::string& name, int rate) {
  rate_ = rate;
  if (!jack_.open(name, kLatencySeconds)) {
    return FMOD_ERR_INIT;
  }
  if (jack_.rate() != rate) {
    converter_ = std::make_unique<RateConverter>(rate, jack_.rate(), kFloatStretchFrames);
    if (!converter_->ready()) {
      close();
      return FMOD_ERR_INIT;
    }
  }
  floatFrames_.resize(kFloatStretchFrames * kChannels);
  jackUnderflows_ = jack_.underflows();
  bufferFrames_ = jack_.room();
  periodFrames_ = streamFrames(jack_.periodFrames());
  if (!playsSilence()) {
    close();
    return FMOD_ERR_INIT;
  }
  return FMOD_ERR_NONE;
}

PaError OutputDevice::openAt(PaDeviceIndex device, const PaDeviceInfo& info, int rate,
                             PaSampleFormat format) {
  const PaStreamParameters parameters{
      device, kChannels, format, std::max(info.defaultHighOutputLatency, kLatencySeconds), nullptr};
  const RealTimeWhile asThePlayThread;
  // The threads the stream's host API starts for it (the pulse plugin's
  // client) take no asynchronous signal.
  const AsynchronousSignalsBlocked forItsThreads;
  return Pa_OpenStream(&stream_, nullptr, &parameters, rate, paFramesPerBufferUnspecified, paNoFlag,
                       nullptr, nullptr);
}

bool OutputDevice::playsSilence() {
  const int64_t frames = bufferFrames_ + kProofFrames;
  const std::vector<int16_t> silence(frames * kChannels);
  if (!start()) {
    return false;
  }
  const WriteResult written =
      write(silence.data(), frames, kProofPatience, [](SoundClock::time_point until) {
        std::this_thread::sleep_until(until);
        return true;
      });
  // The rest of the silence need not be heard.
  stop(false, kProofStopLimit);
  return (written == WriteResult::played || written == WriteResult::underflowed) && opened();
}

void OutputDevice::suspend() {
  if (!opened()) {
    return;
  }
  // Our JACK client closes with the device; PortAudio's may have to stay.
  const bool ownClient = jack_.isOpen();
  close();
  suspended_ = stopPortAudio() || ownClient;
}

int OutputDevice::reopen() {
  suspended_ = false;
  const PaHostApiTypeId hostApi = hostApi_;
  const std::string name = name_;
  const int rate = rate_;
  close();
  if (name.empty()) {
    return FMOD_ERR_INIT;
  }
  // PortAudio starts anew for its lists to see a restarted server. A JACK
  // device opens by its name, which is its JACK client's, whatever they show.
  const bool listing = restartPortAudio();
  int error = FMOD_ERR_INIT;
  if (hostApi == paJACK) {
    error = openJack(name, rate);
    hostApi_ = hostApi;
    name_ = name;
  }
  const PaHostApiIndex api =
      listing && hostApi != paJACK ? Pa_HostApiTypeIdToHostApiIndex(hostApi) : paHostApiNotFound;
  const PaHostApiInfo* info = api < 0 ? nullptr : Pa_GetHostApiInfo(api);
  for (int i = 0; info != nullptr && i < info->deviceCount; ++i) {
    const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
    const PaDeviceInfo* each = Pa_GetDeviceInfo(device);
    if (each != nullptr && each->maxOutputChannels >= kChannels && name == each->name) {
      error = open(device, rate);
      break;
    }
  }
  if (error == FMOD_ERR_NONE && !start()) {
    close();
    error = FMOD_ERR_PLAY;
  }
  if (error != FMOD_ERR_NONE) {
    // Nothing open: the next reopen looks for the same device.
    hostApi_ = hostApi;
    name_ = name;
  }
  return error;
}

void OutputDevice::abandonStream() {
  // Whatever PortAudio does with it from now on, nothing here calls it again.
  noteAbandonedStream();
  stream_ = nullptr;
}

void OutputDevice::close() {
  if (stream_ != nullptr) {
    PaStream* const stream = stream_;
    if (!runWithin(kCloseLimit, [stream] { Pa_CloseStream(stream); })) {
      abandonStream();
    }
    stream_ = nullptr;
  }
  if (jack_.serverGone()) {
    noteJackServerGone();
  }
  jack_.close();
  floatFrames_.clear();
  converter_.reset();
  bufferFrames_ = 0;
  periodFrames_ = 0;
}

bool OutputDevice::start() {
  // A JACK server gone by now is told by the first write.
  if (jack_.isOpen()) {
    jack_.start();
    return true;
  }
  waitedSinceStart_ = false;
  return stream_ == nullptr || Pa_StartStream(stream_) == paNoError;
}

void OutputDevice::stop(bool drain) {
  stop(drain, kStopLimit);
}

void OutputDevice::stop(bool drain, std::chrono::milliseconds limit) {
  if (jack_.isOpen()) {
    const auto giveUpAt = SoundClock::now() + limit;
    if (drain) {
      jack_.drain(limit);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(giveUpAt - SoundClock::now(), SoundClock::duration::zero()));
    if (!jack_.stop(left)) {
      close();
    }
    return;
  }
  if (stream_ == nullptr) {
    return;
  }
  PaStream* const stream = stream_;
  const bool stopped = runWithin(limit, [stream, drain] {
    if (!drain || Pa_StopStream(stream) != paNoError) {
      Pa_AbortStream(stream);
    }
  });
  if (!stopped) {
    abandonStream();
    close();
  }
}

int64_t OutputDevice::deviceRoom() const {
  if (jack_.isOpen()) {
    return jack_.failure() != nullptr ? -1 : jack_.room();
  }
  return Pa_GetStreamWriteAvailable(stream_);
}

int64_t OutputDevice::room() {
  if (!opened()) {
    return std::numeric_limits<int64_t>::max();
  }
  const int64_t available = deviceRoom();
  if (available < 0) {
    failureText_ =
        jack_.isOpen() ? jack_.failure() : Pa_GetErrorText(static_cast<PaError>(available));
    return -1;
  }
  return converter_ ? streamFrames(std::max<int64_t>(available - kConverterSlack, 0)) : available;
}

WriteResult OutputDevice::write(const int16_t* frames, int64_t frameCount,
                                SoundClock::duration patience, const WaitUntil& waitUntil) {
  if (!opened()) {
    return WriteResult::played;
  }
  WriteResult result = WriteResult::played;
  // JACK's callback counts the periods that ran short since the last write.
  if (const int32_t underflows = jack_.underflows(); underflows != jackUnderflows_) {
    jackUnderflows_ = underflows;
    failureText_ = Pa_GetErrorText(paOutputUnderflowed);
    result = WriteResult::underflowed;
  }
  TakeWatch watch(SoundClock::now(), heldTime(), patience);
  for (int64_t done = 0; done < frameCount;) {
    const int64_t room = this->room();
    if (room < 0) {
      return WriteResult::failed;
    }
    if (room == 0 && stream_ != nullptr && !waitedSinceStart_) {
      // PortAudio starts a blocking ALSA stream (PulseAudio's and PipeWire's
      // plugins included) only inside a write that waits for room: the first
      // time the device is full, its next frame goes through such a write.
      const WriteResult result =
          writeWaiting(frames + done * kChannels, watch.giveUpAt() - SoundClock::now());
      if (result != WriteResult::played) {
        return result;
      }
      ++done;
      watch.took(SoundClock::now(), heldTime());
      continue;
    }
    if (room == 0) {
      const SoundClock::time_point now = SoundClock::now();
      if (watch.stopped(now)) {
        failureText_ = kStoppedTaking;
        return WriteResult::stalled;
      }
      if (!waitUntil(std::min(now + kRoomPoll, watch.giveUpAt()))) {
        return WriteResult::interrupted;
      }
      continue;
    }
    const int64_t count = std::min(room, frameCount - done);
    const int16_t* from = frames + done * kChannels;
    const PaError error =
        floatFrames_.empty() ? Pa_WriteStream(stream_, from, count) : writeAsFloats(from, count);
    if (error != paNoError) {
      failureText_ = Pa_GetErrorText(error);
      if (error != paOutputUnderflowed) {
        return WriteResult::failed;
      }
      result = WriteResult::underflowed;
    }
    done += count;
    watch.took(SoundClock::now(), heldTime());
  }
  return result;
}

WriteResult OutputDevice::writeWaiting(const int16_t* frame, SoundClock::duration limit) {
  // The job owns what it writes: a job that misses its limit is left running.
  const std::array<int16_t, kChannels> samples{frame[0], frame[1]};
  std::vector<float> floats;
  if (!floatFrames_.empty()) {
    if (converter_) {
      const std::span<const float> converted = converter_->convert(frame, 1);
      floats.assign(converted.begin(), converted.end());
      if (floats.empty()) {
        return WriteResult::played;  // the converter holds the frame for now
      }
    } else {
      floats = {static_cast<float>(frame[0] / kFullScale),
                static_cast<float>(frame[1] / kFullScale)};
    }
  }
  PaStream* const stream = stream_;
  auto error = std::make_shared<std::atomic<PaError>>(paNoError);
  const auto waited = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(limit, SoundClock::duration(std::chrono::milliseconds(1))));
  const bool ended = runWithin(waited, [stream, samples, floats = std::move(floats), error] {
    error->store(floats.empty()
                     ? Pa_WriteStream(stream, samples.data(), 1)
                     : Pa_WriteStream(stream, floats.data(),
                                      static_cast<unsigned long>(floats.size() / kChannels)));
  });
  if (!ended) {
    abandonStream();
    failureText_ = kStoppedTaking;
    return WriteResult::stalled;
  }
  waitedSinceStart_ = true;
  if (const PaError failed = error->load(); failed != paNoError && failed != paOutputUnderflowed) {
    failureText_ = Pa_GetErrorText(failed);
    return WriteResult::failed;
  }
  return WriteResult::played;
}

PaError OutputDevice::writeAsFloats(const int16_t* frames, int64_t frameCount) {
  PaError result = paNoError;
  for (int64_t done = 0; done < frameCount; done += kFloatStretchFrames) {
    const int64_t count = std::min(kFloatStretchFrames, frameCount - done);
    const int16_t* samples = frames + done * kChannels;
    std::span<const float> stretch(floatFrames_.data(), count * kChannels);
    if (converter_) {
      stretch = converter_->convert(samples, count);
    } else {
      for (int64_t i = 0; i < count * kChannels; ++i) {
        floatFrames_[i] = static_cast<float>(samples[i] / kFullScale);
      }
    }
    const PaError error =
        stretch.empty() ? paNoError : put(stretch.data(), stretch.size() / kChannels);
    if (error != paNoError && error != paOutputUnderflowed) {
      return error;
    }
    if (error == paOutputUnderflowed) {
      result = error;
    }
  }
  return result;
}

PaError OutputDevice::put(const float* frames, int64_t frameCount) {
  if (jack_.isOpen()) {
    jack_.write(frames, frameCount);
    return paNoError;
  }
  return Pa_WriteStream(stream_, frames, frameCount);
}

SoundClock::duration OutputDevice::heldTime() const {
  return rate_ > 0 ? playingTime(pendingFrames(), rate_) : SoundClock::duration::zero();
}

int64_t OutputDevice::pendingFrames() const {
  if (jack_.isOpen()) {
    return streamFrames(jack_.held());
  }
  if (stream_ == nullptr) {
    return 0;
  }
  const int64_t available = Pa_GetStreamWriteAvailable(stream_);
  return available < 0 ? 0 : streamFrames(std::max<int64_t>(bufferFrames_ - available, 0));
}

bool OutputDevice::hasRoomFor(int64_t frames) const {
  return !opened() || streamFrames(deviceRoom()) >= frames;
}
