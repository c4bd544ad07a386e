#include "app/window_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "app/recording.h"
#include "console/console.h"

namespace {

std::atomic_flag lost = ATOMIC_FLAG_INIT;

// How long the line waits for an output that takes nothing (a reader that
// stopped reading): the program ends either way.
constexpr int kOutputWaitMs = 1000;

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
  // One write of a short line: whole, once the output has room for it.
  char line[256];
  const int length =
      snprintf(line, sizeof line, "Lost the window's display %s.\n", DisplayString(display));
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  if (length > 0 && poll(&output, 1, kOutputWaitMs) == 1 && (output.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t written =
        write(STDOUT_FILENO, line, std::min<size_t>(length, sizeof line - 1));
  }
  stopRecording();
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
