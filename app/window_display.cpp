#include "app/window_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/console.h"

namespace {

std::atomic_flag lost = ATOMIC_FLAG_INIT;

// Xlib's handler for a broken connection; it must not return into Xlib.
int onDisplayLost(Display* display) {
  if (lost.test_and_set()) {
    // Another thread noticed first and is ending the process.
    for (;;) {
      pause();
    }
  }
  consoleRestore();
  dprintf(STDOUT_FILENO, "Lost the window's display %s.\n", DisplayString(display));
  _exit(1);
}

}  // namespace

void watchWindowDisplay() {
  // One handler for every display the process opens.
  XSetIOErrorHandler(onDisplayLost);
}

namespace {

int windowConnection() {
  static const int connection = [] {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr) {
      return -1;
    }
    return ConnectionNumber(info.info.x11.display);
  }();
  return connection;
}

}  // namespace

int windowEventFd() {
  const int connection = windowConnection();
  pollfd left{connection, POLLIN, 0};
  return connection >= 0 && poll(&left, 1, 0) == 0 ? connection : -1;
}

bool windowHasConnection() {
  return windowConnection() >= 0;
}
