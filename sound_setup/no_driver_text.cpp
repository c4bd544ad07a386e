/*
 * Maps an output code to the line shown where its driver list is empty; the Direct Sound and
 * Waveout codes share the ALSA and OSS texts, and ASIO shares the JACK text.
 */
#include "sound_setup/no_driver_text.h"

#include "sound/fsound.h"

const char* noDriverText(int output) {
  switch (output) {
    case FSOUND_OUTPUT_DSOUND:
    case FSOUND_OUTPUT_ALSA:
      return "No ALSA device found: check the sound card, or start PulseAudio or PipeWire; or "
             "press ESC and start again with another output.";
    case FSOUND_OUTPUT_WINMM:
    case FSOUND_OUTPUT_OSS:
      return "No OSS device found (/dev/dsp): load the snd-pcm-oss module or start osspd; or "
             "press ESC and start again with another output.";
    case FSOUND_OUTPUT_ASIO:
      return "No JACK server found: start one (jackd, or PipeWire with pipewire-jack); or press "
             "ESC and start again with another output.";
    // NoSound and every other code, unknown ones included.
    default:
      return "No driver found for this output: press ESC and start again with another output.";
  }
}
