#include "console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/raw_input.h"

namespace {

constexpr int kStdin = 0;

// Written once by saveTerminalSettings() before any handler that reads them
// is installed.
termios savedSettings;
termios rawSettings;
volatile sig_atomic_t haveSettings = 0;
volatile sig_atomic_t released = 0;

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
  haveSettings = 1;
  return true;
}

void enterRawInput() {
  if (haveSettings && !released && mayTakeTerminal()) {
    apply(rawSettings);
  }
}

void putTerminalBack() {
  if (haveSettings) {
    apply(savedSettings);
  }
}

void releaseTerminal() {
  released = 1;
  putTerminalBack();
}
