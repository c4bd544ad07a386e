/*
 * Opens the one stream the program plays through, fills it with streamCallback and passes osc1 as
 * its user data. Any failure to create or start it prints the library's error and exits with 1.
 * Stopping closes the stream, then the library.
 */
#include "app/playback.h"

#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/stream_callback.h"
#include "base/stream_format.h"
#include "sound/fsound.h"
#include "sound_setup/sound_error_text.h"
#include "synth/voice.h"

namespace {

// 16-bit signed stereo, 4 bytes a frame.
constexpr unsigned int kStreamMode = FSOUND_16BITS | FSOUND_STEREO | FSOUND_SIGNED | FSOUND_2D;

FSOUND_STREAM* stream = nullptr;

[[noreturn]] void failAndExit() {
  // Flushes stdout first, so the console's pending output comes before the error.
  std::fflush(stdout);
  std::fprintf(stderr, "Error!\n%s\n", soundErrorText(FSOUND_GetError()));
  std::exit(1);
}

}  // namespace

void startPlayback() {
  stream = FSOUND_Stream_Create(streamCallback, kStreamBytes, kStreamMode, kMixRate, osc1);
  if (stream == nullptr) {
    failAndExit();
  }
  if (FSOUND_Stream_Play(0, stream) == -1) {
    failAndExit();
  }
}

void stopPlayback() {
  if (stream != nullptr) {
    FSOUND_Stream_Close(stream);
    stream = nullptr;
  }
  // The library is closed even when no stream was created.
  FSOUND_Close();
}
