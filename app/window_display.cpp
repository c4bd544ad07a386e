#include "app/window_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "app/recording.h"
#include "console/console.h"

namespace {

std::atomic_flag lost = ATOMIC_FLAG_INIT;
// The program's window, once open (X resource ids have 29 bits); 0 before.
std::atomic<uint32_t> ownWindow{0};
std::atomic<uint32_t> destroyed{0};

// How long the line waits for an output that takes nothing (a reader that
// stopped reading): the program ends either way.
constexpr int kOutputWaitMs = 1000;

// Puts the terminal back, prints `line` and ends the process; never returns
// into Xlib.
[[noreturn]] void endOnDisplayFault(const char* line, int length, size_t size) {
  if (lost.test_and_set()) {
    // Another thread noticed first and is ending the process.
    for (;;) {
      pause();
    }
  }
  consoleRestore();
  // One write of a short line: whole, once the output has room for it.
  pollfd output{STDERR_FILENO, POLLOUT, 0};
  if (length > 0 && poll(&output, 1, kOutputWaitMs) == 1 && (output.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, line, std::min<size_t>(length, size - 1));
  }
  stopRecording();
  _exit(1);
}

// Xlib's handler for a broken connection.
int onConnectionLost(Display* display) {
  char line[256];
  const int length =
      snprintf(line, sizeof line, "Lost the window's display %s.\n", DisplayString(display));
  endOnDisplayFault(line, length, sizeof line);
}

// Whether the server refused a request because it names the program's
// window, which is then no more: ids are the client's own, and the window is
// never destroyed by the program itself before SDL shuts down.
bool namesOwnWindowGone(const XErrorEvent& error) {
  const uint32_t window = ownWindow.load(std::memory_order_relaxed);
  return (error.error_code == BadWindow || error.error_code == BadDrawable) && window != 0 &&
         error.resourceid == window;
}

// Xlib's handler for a request the server refused: on the window destroyed
// under the program, noted and let be; else a server in a state the program
// cannot play on.
int onRequestRefused(Display* display, XErrorEvent* error) {
  if (namesOwnWindowGone(*error)) {
    destroyed.store(1, std::memory_order_relaxed);
    return 0;
  }
  // Xlib's own words for the error, as its default handler prints them.
  char reason[160] = "";
  XGetErrorText(display, error->error_code, reason, sizeof reason);
  char line[256];
  const int length = snprintf(line, sizeof line, "The window's display %s refused a request: %s.\n",
                              DisplayString(display), reason);
  endOnDisplayFault(line, length, sizeof line);
}

}  // namespace

void watchWindowDisplay() {
  // One pair of handlers for every display the process opens. SDL installs
  // its own over them, which hand every error it does not expect on to them.
  XSetIOErrorHandler(onConnectionLost);
  XSetErrorHandler(onRequestRefused);
}

namespace {

// The window's X connection and window, where it has them.
bool x11Window(SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11 &&
         info.info.x11.display != nullptr;
}

}  // namespace

void watchOpenWindow() {
  SDL_SysWMinfo info;
  if (!x11Window(info)) {
    return;
  }
  ownWindow.store(static_cast<uint32_t>(info.info.x11.window), std::memory_order_relaxed);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void noteWindowEvent(const SDL_SysWMmsg& message) {
  const XEvent& event = message.event.xevent;
  if (message.subsystem == SDL_SYSWM_X11 && event.type == DestroyNotify &&
      event.xdestroywindow.window == ownWindow.load(std::memory_order_relaxed)) {
    destroyed.store(1, std::memory_order_relaxed);
  }
}

bool windowDestroyed() {
  return destroyed.load(std::memory_order_relaxed) != 0;
}

namespace {

int windowConnection() {
  static const int connection = [] {
    SDL_SysWMinfo info;
    return x11Window(info) ? ConnectionNumber(info.info.x11.display) : -1;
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
