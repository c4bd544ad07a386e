#include "app/window_events.h"

#include <SDL.h>

#include <cstdio>

#include "app/playback.h"
#include "app/window_display.h"
#include "app/window_visibility.h"
#include "synth/random.h"
#include "synth/voice.h"

namespace {

SDL_Event event;

void playRandomNote() {
  vca->noteOff();
  playNote(53 + nextRandom() % 10);
}

// False for Escape, which quits.
bool keyDown(SDLKey key) {
  switch (key) {
    case SDLK_ESCAPE:
      return false;
    case SDLK_z:
      playNote(58);
      break;
    case SDLK_x:
      playNote(63);
      break;
    case SDLK_c:
      playNote(65);
      break;
    case SDLK_v:
      playNote(66);
      break;
    case SDLK_b:
      playNote(68);
      break;
    case SDLK_n:
      playNote(70);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool pumpWindowEvents() {
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
        if (!keyDown(event.key.keysym.sym)) {
          return false;
        }
        break;
      case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_ESCAPE) {
          return false;
        }
        playRandomNote();
        break;
      case SDL_QUIT:
        return false;  // the window's close button
      case SDL_SYSWMEVENT:
        noteWindowEvent(*event.syswm.msg);
        break;
      case SDL_USEREVENT:
        playRandomNote();
        break;
      case SDL_ACTIVEEVENT:
        // Focus coming and going changes nothing; iconifying hides the window.
        if ((event.active.state & SDL_APPACTIVE) != 0) {
          setWindowIconified(event.active.gain == 0);
        }
        break;
      default:
        break;
    }
  }
  // Another program destroyed the window: the same end as its close button.
  return !windowDestroyed();
}

bool autoPlayCheck() {
  if (vca->gate != 0) {
    return false;
  }
  SDL_Event autoPlay{};
  autoPlay.type = SDL_USEREVENT;
  autoPlay.user.code = 1;
  autoPlay.user.data1 = nullptr;
  autoPlay.user.data2 = nullptr;
  SDL_PushEvent(&autoPlay);  // a full queue is retried at the next pass
  std::printf("MIAM\n");
  return true;
}
