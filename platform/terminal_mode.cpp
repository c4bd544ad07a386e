#include "platform/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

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

}  // namespace

bool saveTerminalSettings() {
  if (!isatty(kStdin) || tcgetattr(kStdin, &savedSettings) != 0) {
    return false;
  }
  rawSettings = savedSettings;
  rawSettings.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  rawSettings.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;
  haveSettings = 1;
  return true;
}

void enterRawInput() {
  if (haveSettings && !released && tcgetpgrp(kStdin) == getpgrp()) {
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
