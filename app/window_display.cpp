#include "app/window_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "app/recording.h"
#include "platform/console.h"

namespace {

std::atomic_flag lost = ATOMIC_FLAG_INIT;

// Puts the terminal back, tells which display was lost and ends the
// process; never returns into Xlib.
[[noreturn]] void loseDisplay(Display* display) {
  if (lost.test_and_set()) {
    // Another thread noticed first and is ending the process.
    for (;;) {
      pause();
    }
  }
  consoleRestore();
  dprintf(STDOUT_FILENO, "Lost the window's display %s.\n", DisplayString(display));
  stopRecordingInHaste();
  _exit(1);
}

// Xlib's handler for a broken connection.
int onConnectionLost(Display* display) {
  loseDisplay(display);
}

// Xlib's handler for a request the server refused: the window destroyed
// under the program, or a server in a state the program cannot play on.
int onRequestRefused(Display* display, XErrorEvent*) {
  loseDisplay(display);
}

}  // namespace

void watchWindowDisplay() {
  // One pair of handlers for every display the process opens. SDL installs
  // its own over them, which hand every error it does not expect on to them.
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestRefused);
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
