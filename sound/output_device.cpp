#include "sound/output_device.h"

#include <algorithm>
#include <cmath>

#include "base/stream_format.h"
#include "sound/converted_output.h"
#include "sound/fsound.h"
#include "sound/jack_output.h"
#include "sound/play_proof.h"
#include "sound/portaudio_output.h"
#include "sound/portaudio_session.h"

namespace {

// The rates a device may give as its own: those of real cards and servers.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;
// Stop and close together stay inside the second a user waits on quitting.
constexpr std::chrono::milliseconds kStopLimit{700};

// The device's own rate (the card's or the server's default); 0 when it
// gives none that a device plays at.
int ownRateOf(const PaDeviceInfo& info) {
  const double rate = info.defaultSampleRate;
  return rate >= kLowestRate && rate <= kHighestRate ? static_cast<int>(std::lround(rate)) : 0;
}

// Opens `device` at the stream's `rate` or, when it refuses that rate, at its
// own, converted; nullptr and `error` set when it does not open.
std::unique_ptr<StreamOutput> openPortAudio(PaDeviceIndex device, const PaDeviceInfo& info,
                                            int rate, PaError& error) {
  std::unique_ptr<StreamOutput> output = PortAudioOutput<int16_t>::open(device, info, rate, error);
  const int own = ownRateOf(info);
  if (output || error != paInvalidSampleRate || own == 0 || own == rate) {
    return output;
  }
  std::unique_ptr<Output<float>> atOwnRate = PortAudioOutput<float>::open(device, info, own, error);
  if (!atOwnRate) {
    return nullptr;
  }
  auto converted = std::make_unique<ConvertedOutput>(std::move(atOwnRate), rate, own);
  if (!converted->ready()) {
    error = paInvalidSampleRate;
    return nullptr;
  }
  return converted;
}

}  // namespace

int OutputDevice::open(PaDeviceIndex device, int rate) {
  SteadyPlayClock clock;
  return open(device, rate, clock, false);
}

int OutputDevice::open(PaDeviceIndex device, int rate, PlayClock& clock, bool again) {
  if (!close()) {
    return FMOD_ERR_ALLOCATED;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (info == nullptr) {
    return FMOD_ERR_INIT;
  }
  // Named only once open: a device that never opened is not lost.
  name_.clear();
  rate_ = rate;
  const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
  const PaHostApiTypeId type = api != nullptr ? api->type : paInDevelopment;
  int error = FMOD_ERR_NONE;
  if (type == paJACK) {
    error = openJack(info->name, rate, clock, again);
  } else {
    PaError refused = paNoError;
    std::unique_ptr<StreamOutput> output = openPortAudio(device, *info, rate, refused);
    error = output ? take(std::move(output), rate, clock, again) : openErrorCode(refused);
  }
  if (error == FMOD_ERR_NONE) {
    hostApi_ = type;
    name_ = info->name;
  }
  return error;
}

int OutputDevice::openJack(const std::string& name, int rate, PlayClock& clock, bool again) {
  rate_ = rate;
  std::unique_ptr<JackOutput> jack = JackOutput::open(name);
  if (!jack) {
    return FMOD_ERR_INIT;
  }
  const int jackRate = jack->rate();
  auto converted = std::make_unique<ConvertedOutput>(std::move(jack), rate, jackRate);
  if (!converted->ready()) {
    return FMOD_ERR_INIT;
  }
  return take(std::move(converted), rate, clock, again);
}

int OutputDevice::take(std::unique_ptr<StreamOutput> output, int rate, PlayClock& clock,
                       bool again) {
  const bool plays =
      again ? playsABlock(*output, rate, clock) : takesMoreThanItHolds(*output, rate, clock);
  if (!plays) {
    closing_ = std::move(output);
    close();
    return FMOD_ERR_INIT;
  }
  output_ = std::move(output);
  opened_ = true;
  return FMOD_ERR_NONE;
}

void OutputDevice::suspend() {
  if (opened_) {
    suspended_ = true;
  }
  // PortAudio's own clients (its JACK client, which lists the devices) close
  // with it where it can be terminated.
  if (close()) {
    stopPortAudio();
  }
}

int OutputDevice::reopen(PlayClock& clock) {
  suspended_ = false;
  const PaHostApiTypeId hostApi = hostApi_;
  const std::string name = name_;
  const int rate = rate_;
  // No second stream of ours while the first is not gone.
  if (!close()) {
    return FMOD_ERR_ALLOCATED;
  }
  if (name.empty()) {
    return FMOD_ERR_INIT;
  }
  // PortAudio starts anew for its lists to see a restarted server. A JACK
  // device opens by its name, which is its JACK client's, whatever they show.
  const bool listing = restartPortAudio();
  int error = FMOD_ERR_INIT;
  if (hostApi == paJACK) {
    error = openJack(name, rate, clock, true);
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
      error = open(device, rate, clock, true);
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

bool OutputDevice::close() {
  if (opened_) {
    if (const char* failure = output_->failure(); *failure != '\0') {
      failureText_ = failure;
    }
    closing_ = std::move(output_);
    output_ = std::make_unique<SilentOutput>();
    opened_ = false;
  }
  if (closing_ && !closing_->close()) {
    return false;
  }
  closing_.reset();
  return true;
}

void OutputDevice::stop(bool drain) {
  if (!output_->stop(drain, kStopLimit)) {
    close();
  }
}
