#pragma once

#include <termios.h>

// The settings of raw input for a terminal whose settings are `terminal`:
// every byte reaches the program as typed, one at a time (no echo, no line
// editing, no flow control with Ctrl-S and Ctrl-Q, no literal-next with
// Ctrl-V, no translation of carriage return and line feed), while Ctrl-C and
// the other signal keys still send their signals and output is processed as
// before.
inline termios rawInputSettings(termios terminal) {
  terminal.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  terminal.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  terminal.c_cc[VMIN] = 1;
  terminal.c_cc[VTIME] = 0;
  return terminal;
}
