/*
 * Maps an FSOUND output code onto a PortAudio host API and lists that API's output devices, the
 * default first. FSOUND_SetDriver and FSOUND_Init index into this list.
 */
#include "sound/drivers.h"

#include <optional>

#include "sound/fsound.h"
#include "sound/portaudio_session.h"

namespace {

std::optional<PaHostApiTypeId> hostApiOf(int outputType) {
  switch (outputType) {
    // Several codes share one host API: WINMM and OSS mean OSS, DSOUND and ALSA mean ALSA, and
    // ASIO means JACK.
    case FSOUND_OUTPUT_WINMM:
    case FSOUND_OUTPUT_OSS:
      return paOSS;
    case FSOUND_OUTPUT_DSOUND:
    case FSOUND_OUTPUT_ALSA:
      return paALSA;
    case FSOUND_OUTPUT_ASIO:
      return paJACK;
    default:
      return std::nullopt;
  }
}

bool isOutputDevice(PaDeviceIndex device) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  return info != nullptr && info->maxOutputChannels > 0;
}

void addDevice(std::vector<SoundDriver>& drivers, PaDeviceIndex device) {
  // This is only called for devices that isOutputDevice accepted, so the info is non-null.
  drivers.push_back({device, Pa_GetDeviceInfo(device)->name});
}

}  // namespace

std::vector<SoundDriver> listDrivers(int outputType) {
  if (outputType == FSOUND_OUTPUT_NOSOUND) {
    return {{paNoDevice, "NoSound"}};
  }
  const std::optional<PaHostApiTypeId> type = hostApiOf(outputType);
  if (!type || !startPortAudio()) {
    return {};
  }
  const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(*type);
  // A host API that PortAudio lacks gives a negative index, and so no drivers.
  const PaHostApiInfo* info = api < 0 ? nullptr : Pa_GetHostApiInfo(api);
  if (info == nullptr) {
    return {};
  }
  std::vector<SoundDriver> drivers;
  const PaDeviceIndex preferred = info->defaultOutputDevice;
  if (preferred != paNoDevice && isOutputDevice(preferred)) {
    addDevice(drivers, preferred);
  }
  for (int i = 0; i < info->deviceCount; ++i) {
    const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(api, i);
    // The default was added first, so it is skipped here to avoid listing it twice.
    if (device != preferred && isOutputDevice(device)) {
      addDevice(drivers, device);
    }
  }
  return drivers;
}
