#include "sound/output_device.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/stream_format.h"
#include "sound/block_writer.h"
#include "sound/converted_output.h"
#include "sound/fsound.h"
#include "sound/jack_output.h"
#include "sound/portaudio_output.h"
#include "sound/portaudio_session.h"

namespace {

// What FSOUND_Init writes beyond what the device can hold, so that it must
// play (or pass on) some of it: about 23 ms at 44100 Hz.
constexpr int64_t kProofFrames = 1024;
// The rates a device may give as its own: those of real cards and servers.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;
// How long the proof silence may wait for the device to take a frame: a
// server's stream may take its first frames late.
constexpr SoundClock::duration kProofPatience = std::chrono::seconds(2);
// Stop and close together stay inside the second a user waits on quitting.
constexpr std::chrono::milliseconds kStopLimit{700};
// The proof's stop may wait for what a server's stream holds to play
// (0.4 s), however slow the build.
constexpr std::chrono::milliseconds kProofStopLimit{5000};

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
  int error = FMOD_ERR_NONE;
  if (type == paJACK) {
    error = openJack(info->name, rate);
  } else {
    PaError refused = paNoError;
    std::unique_ptr<StreamOutput> output = openPortAudio(device, *info, rate, refused);
    error = output ? take(std::move(output), rate) : openErrorCode(refused);
  }
  if (error == FMOD_ERR_NONE) {
    hostApi_ = type;
    name_ = info->name;
  }
  return error;
}

int OutputDevice::openJack(const std::string& name, int rate) {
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
  return take(std::move(converted), rate);
}

int OutputDevice::take(std::unique_ptr<StreamOutput> output, int rate) {
  if (!playsSilence(*output, rate)) {
    output->close();
    return FMOD_ERR_INIT;
  }
  output_ = std::move(output);
  opened_ = true;
  return FMOD_ERR_NONE;
}

bool OutputDevice::playsSilence(StreamOutput& output, int rate) {
  const int64_t frames = std::max<int64_t>(output.room(), 0) + kProofFrames;
  const std::vector<int16_t> silence(frames * kChannels);
  if (!output.start()) {
    return false;
  }
  SteadyPlayClock clock;
  const WriteResult written =
      writeBlock(output, silence.data(), frames, rate, kProofPatience, clock);
  // The rest of the silence need not be heard.
  const bool stopped = output.stop(false, kProofStopLimit);
  return (written == WriteResult::played || written == WriteResult::underflowed) && stopped;
}

void OutputDevice::suspend() {
  if (!opened_) {
    return;
  }
  close();
  // PortAudio's own clients (its JACK client, which lists the devices) close
  // with it where it can be terminated.
  stopPortAudio();
  suspended_ = true;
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

void OutputDevice::close() {
  if (const char* failure = output_->failure(); *failure != '\0') {
    failureText_ = failure;
  }
  output_->close();
  output_ = std::make_unique<SilentOutput>();
  opened_ = false;
}

void OutputDevice::stop(bool drain) {
  if (!output_->stop(drain, kStopLimit)) {
    close();
  }
}
