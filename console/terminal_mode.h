#pragma once

// The terminal on standard input, switched between its own settings and raw
// input (console/raw_input.h).
//
// Every function but saveTerminalSettings() is async-signal-safe: the signal
// handlers that put the terminal back call them.

// Saves the settings of standard input's terminal. False when standard input
// is no terminal; the other functions then do nothing.
bool saveTerminalSettings();

// Raw input, unless the terminal has been released, or it is the controlling
// terminal and this process is not in its foreground (a background process
// would be stopped for changing it). A terminal that is not the controlling
// one is made raw whenever this is called.
void enterRawInput();

// The saved settings again, until the next enterRawInput().
void putTerminalBack();

// The saved settings again, for good: enterRawInput() does nothing from now
// on, so nothing can make the terminal raw behind the program's way out.
void releaseTerminal();
