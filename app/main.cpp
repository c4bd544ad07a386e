#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "app/lost_sound.h"
#include "app/playback.h"
#include "app/video_hints.h"
#include "app/window.h"
#include "app/window_display.h"
#include "app/window_events.h"
#include "platform/console.h"
#include "platform/fsound_fill_events.h"
#include "sound/setup_sound.h"
#include "synth/voice.h"

namespace {

// A pass waits for a key, a window event or the end of a fill call, and the
// auto-play check follows: the gate closes only on the audio thread, inside a
// fill. Without one of those descriptors (no stream signal, or a window
// connection that cannot be waited on) a pass waits at most this long, far
// inside one 186 ms block. Every wake-up costs CPU time: waking every 20 ms
// came to 0.7 to 1.6% of a core on its own.
constexpr int kPassWaitMs = 20;

// How long the next pass may wait: not at all after posting the auto-play
// event, which the next pump takes.
int passWaitMs(bool autoPlayPosted, int windowFd, int fillFd) {
  if (autoPlayPosted) {
    return 0;
  }
  const bool windowWakes = windowFd >= 0 || !windowHasConnection();
  return windowWakes && fillFd >= 0 ? -1 : kPassWaitMs;
}

void printHelp() {
  std::printf("[aqzs edrftg yhujik olpm our] modifier les trucs \n");
  std::printf("[+-] change type OSC1 [7894] le type des LFO1234\n");
  std::printf("[wxcvbn,;] pour les notes (foireuxmaismarche)\n");
}

}  // namespace

int main(int, char**) {
  // The terminal's handlers go in before SDL_Init, which then leaves them be.
  consoleOpen();
  setVideoHints();
  if (SDL_Init(SDL_INIT_NOPARACHUTE) != 0) {
    std::printf("Cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::atexit(SDL_Quit);

  osc1WaveSel = 0;
  note = 58;
  // A sound library that did not start ends the program here, its reason
  // the last thing on the console.
  if (!setupSound()) {
    return 1;
  }
  openWindow();
  std::fflush(stdout);
  [[maybe_unused]] const int cleared = std::system("clear");
  printHelp();
  createVoice();
  startPlayback();

  bool running = true;
  while (running) {
    pumpWindowEvents();
    fsoundTakeFillEvents();
    const bool posted = autoPlayCheck();
    reportLostSound();
    const int windowFd = windowEventFd();
    const int fillFd = fsoundFillEventFd();
    if (!consoleKeyWaiting(passWaitMs(posted, windowFd, fillFd), {windowFd, fillFd})) {
      continue;
    }
    const int key = consoleReadKey();
    if (key < 0) {
      continue;  // end of input: no more keys
    }
    if (key == '.') {
      running = false;
    }
    handleCommandKey(static_cast<unsigned char>(key));
  }

  stopPlayback();
  reportLostSoundSummary();
  return 0;
}
