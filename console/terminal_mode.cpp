#include "console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "console/raw_input.h"

namespace {

constexpr int kStdin = 0;

// The signal handlers read all of this (console/signals.h). The settings are
// written once, before haveSettings says they are there: its release and
// acquire order them for any reader.
termios savedSettings;
termios rawSettings;
std::atomic<int> haveSettings{0};
std::atomic<int> released{0};
static_assert(std::atomic<int>::is_always_lock_free);

// TCSANOW throughout: never wait for output to drain, which could block
// forever inside a signal handler when nobody reads the terminal.
void apply(const termios& settings) {
  tcsetattr(kStdin, TCSANOW, &settings);
}

// Job control holds only on the controlling terminal: there the process
// takes the terminal only from the foreground (a background or stopped job
// would be stopped, or would take it from the shell). Any other terminal
// (a launcher's pseudo-terminal that is not the controlling one) is ours.
bool mayTakeTerminal() {
  const int savedErrno = errno;
  const pid_t foreground = tcgetpgrp(kStdin);
  const bool notControlling = foreground < 0 && errno == ENOTTY;
  errno = savedErrno;
  return notControlling || foreground == getpgrp();
}

}  // namespace

bool saveTerminalSettings() {
  if (!isatty(kStdin) || tcgetattr(kStdin, &savedSettings) != 0) {
    return false;
  }
  rawSettings = rawInputSettings(savedSettings);
  haveSettings.store(1, std::memory_order_release);
  return true;
}

void enterRawInput() {
  if (haveSettings.load(std::memory_order_acquire) != 0 &&
      released.load(std::memory_order_relaxed) == 0 && mayTakeTerminal()) {
    apply(rawSettings);
  }
}

void putTerminalBack() {
  if (haveSettings.load(std::memory_order_acquire) != 0) {
    apply(savedSettings);
  }
}

void releaseTerminal() {
  released.store(1, std::memory_order_relaxed);
  putTerminalBack();
}
