#include "sound/fsound.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/stream_format.h"
#include "sound/drivers.h"
#include "sound/output_device.h"
#include "sound/pause.h"
#include "sound/stream.h"

namespace {

constexpr unsigned int kStreamMode = FSOUND_16BITS | FSOUND_STEREO | FSOUND_SIGNED;

struct Library {
  ~Library() { close(); }

  void close() {
    paused.clear();
    streams.clear();
    // A device still held by a retry that hangs in the library is left to
    // it, on purpose, never to be touched here again.
    if (device.use_count() > 1) {
      device = std::make_shared<OutputDevice>();
    }
    device->close();
    ready = false;
  }

  bool owns(const FSOUND_STREAM* stream) const {
    return std::any_of(streams.begin(), streams.end(),
                       [stream](const auto& owned) { return owned.get() == stream; });
  }

  bool anyPlaying() const {
    return std::any_of(streams.begin(), streams.end(),
                       [](const auto& owned) { return owned->playing(); });
  }

  int output = FSOUND_OUTPUT_DSOUND;
  int driver = 0;
  bool ready = false;
  int rate = 0;
  std::shared_ptr<OutputDevice> device = std::make_shared<OutputDevice>();
  // Destroyed before the device: a stream stops before its device closes.
  std::vector<std::unique_ptr<FSOUND_STREAM>> streams;
  // Streams stopped by fsoundPauseStreams(), to be played again.
  std::vector<FSOUND_STREAM*> paused;
};

Library& library() {
  static Library instance;
  return instance;
}

std::atomic<int> lastError{FMOD_ERR_NONE};

template <typename Result>
Result fail(int error, Result result) {
  lastError.store(error, std::memory_order_relaxed);
  return result;
}

}  // namespace

float FSOUND_GetVersion() {
  return 3.74f;
}

signed char FSOUND_SetOutput(int outputType) {
  Library& lib = library();
  if (lib.ready) {
    return fail<signed char>(FMOD_ERR_BUSY, 0);
  }
  lib.output = outputType;
  lib.driver = 0;
  return 1;
}

int FSOUND_GetOutput() {
  return library().output;
}

int FSOUND_GetNumDrivers() {
  return static_cast<int>(listDrivers(library().output).size());
}

const char* FSOUND_GetDriverName(int driver) {
  const std::vector<SoundDriver> drivers = listDrivers(library().output);
  if (driver < 0 || driver >= static_cast<int>(drivers.size())) {
    return fail<const char*>(FMOD_ERR_INVALID_PARAM, nullptr);
  }
  return drivers[driver].name;
}

signed char FSOUND_SetDriver(int driver) {
  Library& lib = library();
  if (lib.ready) {
    return fail<signed char>(FMOD_ERR_BUSY, 0);
  }
  if (driver < 0 || driver >= FSOUND_GetNumDrivers()) {
    return fail<signed char>(FMOD_ERR_INVALID_PARAM, 0);
  }
  lib.driver = driver;
  return 1;
}

signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int /*flags*/) {
  Library& lib = library();
  if (lib.ready) {
    return fail<signed char>(FMOD_ERR_BUSY, 0);
  }
  if (mixRate <= 0 || maxSoftwareChannels < 0) {
    return fail<signed char>(FMOD_ERR_INVALID_PARAM, 0);
  }
  const std::vector<SoundDriver> drivers = listDrivers(lib.output);
  if (lib.driver >= static_cast<int>(drivers.size())) {
    return fail<signed char>(FMOD_ERR_INIT, 0);
  }
  const PaDeviceIndex device = drivers[lib.driver].device;
  if (device != paNoDevice) {
    if (const int error = lib.device->open(device, mixRate); error != FMOD_ERR_NONE) {
      return fail<signed char>(error, 0);
    }
  }
  lib.rate = mixRate;
  lib.ready = true;
  return 1;
}

int FSOUND_GetError() {
  return lastError.load(std::memory_order_relaxed);
}

FSOUND_STREAM* FSOUND_Stream_Create(FSOUND_STREAMCALLBACK callback, int length, unsigned int mode,
                                    int sampleRate, void* userdata) {
  Library& lib = library();
  if (!lib.ready) {
    return fail<FSOUND_STREAM*>(FMOD_ERR_UNINITIALIZED, nullptr);
  }
  const bool validMode = (mode & ~FSOUND_2D) == kStreamMode;
  // The stream plays at the rate FSOUND_Init was given and no other; a device
  // at another rate gets it converted.
  if (callback == nullptr || length <= 0 || length % kBytesPerFrame != 0 || !validMode ||
      sampleRate != lib.rate) {
    return fail<FSOUND_STREAM*>(FMOD_ERR_INVALID_PARAM, nullptr);
  }
  lib.streams.push_back(std::make_unique<FSOUND_STREAM>(callback, length, sampleRate, userdata));
  return lib.streams.back().get();
}

int FSOUND_Stream_Play(int /*channel*/, FSOUND_STREAM* stream) {
  Library& lib = library();
  if (!lib.ready) {
    return fail(FMOD_ERR_UNINITIALIZED, -1);
  }
  if (!lib.owns(stream)) {
    return fail(FMOD_ERR_INVALID_PARAM, -1);
  }
  // One stream plays at a time, on channel 0 whatever channel is asked.
  if (lib.anyPlaying() || !stream->play(lib.device)) {
    return fail(FMOD_ERR_PLAY, -1);
  }
  return 0;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  Library& lib = library();
  const auto owned = std::find_if(lib.streams.begin(), lib.streams.end(),
                                  [stream](const auto& each) { return each.get() == stream; });
  if (owned == lib.streams.end()) {
    return fail<signed char>(FMOD_ERR_INVALID_PARAM, 0);
  }
  std::erase(lib.paused, stream);
  lib.streams.erase(owned);
  return 1;
}

void FSOUND_Close() {
  library().close();
}

void fsoundPauseStreams() {
  Library& lib = library();
  for (const auto& stream : lib.streams) {
    if (stream->playing()) {
      // The recovery, whatever it is doing, ends before the process stops,
      // and leaves the device closed.
      stream->stop(false, DeviceRecovery::kTryLimit);
      lib.paused.push_back(stream.get());
    }
  }
  if (lib.paused.empty() || lib.device.use_count() > 1) {
    return;
  }
  // A JACK server waits on every client, active or not, when another one
  // comes or goes: only a closed client leaves it free while this process
  // is stopped. Ours closes with the device, PortAudio's (which lists the
  // devices) with PortAudio.
  lib.device->suspend();
}

void fsoundResumeStreams() {
  Library& lib = library();
  for (FSOUND_STREAM* stream : lib.paused) {
    stream->play(lib.device);
  }
  lib.paused.clear();
}
