#pragma once

// The terminal on standard input, switched between its own settings and raw
// input. Raw input hands every byte to the program as it was typed: no echo,
// no line editing, no flow control (Ctrl-S and Ctrl-Q), no literal-next
// (Ctrl-V), no translation of carriage return and line feed; Ctrl-C and the
// other signal keys still send their signals, and output is processed as
// before.
//
// Every function but saveTerminalSettings() is async-signal-safe: the signal
// handlers that put the terminal back call them.

// Saves the settings of standard input's terminal. False when standard input
// is no terminal; the other functions then do nothing.
bool saveTerminalSettings();

// Raw input, unless the terminal has been released or this process is not in
// its foreground (a background process would be stopped for changing it).
void enterRawInput();

// The saved settings again, until the next enterRawInput().
void putTerminalBack();

// The saved settings again, for good: enterRawInput() does nothing from now
// on, so nothing can make the terminal raw behind the program's way out.
void releaseTerminal();
