#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "app/lost_sound.h"
#include "app/playback.h"
#include "app/window.h"
#include "app/window_display.h"
#include "app/window_events.h"
#include "platform/console.h"
#include "sound/setup_sound.h"
#include "synth/voice.h"

namespace {

// A pass waits at most this long for a key or a window event, either of which
// ends the wait the moment it arrives. Only the auto-play check waits the
// whole time, far inside one 186 ms block, for the gate that closes on the
// audio thread; every wake-up costs CPU time, which at 2 ms came to about
// 1.2% of a core.
constexpr int kPassWaitMs = 20;

void printHelp() {
  std::printf("[aqzs edrftg yhujik olpm our] modifier les trucs \n");
  std::printf("[+-] change type OSC1 [7894] le type des LFO1234\n");
  std::printf("[wxcvbn,;] pour les notes (foireuxmaismarche)\n");
}

}  // namespace

int main(int, char**) {
  // The terminal's handlers go in before SDL_Init, which then leaves them be.
  consoleOpen();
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
    autoPlayCheck();
    reportLostSound();
    if (!consoleKeyWaiting(kPassWaitMs, windowEventFd())) {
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
