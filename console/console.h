#pragma once

#include <cstddef>
#include <initializer_list>

// The console keyboard on standard input: one byte per key press, unechoed,
// without Enter.
//
// consoleOpen() puts a terminal into raw input mode, in which every byte
// reaches the program as typed (console/terminal_mode.h), and makes sure it is put
// back exactly as it was on every way out: at exit, on every signal that ends
// the process, and while the process is stopped by Ctrl-Z
// (console/signals.h). When standard input is not a terminal the bytes are
// read from it all the same, and Ctrl-C and SIGTERM still end the program.
//
// A terminal that hangs up (a read that fails, or the end of its input) ends
// the process by SIGHUP, as the hang-up's own signal would, even when SIGHUP
// is ignored: no key can come any more. The end of a pipe or a file only ends
// the keys; a read that fails ends the process in the same way.

// Call once, before anything else installs signal handlers.
void consoleOpen();

// Puts the terminal settings saved by consoleOpen() back for good. Idempotent
// and async-signal-safe; does nothing when standard input is not a terminal.
void consoleRestore();

// True when a key byte can be read at once. Otherwise waits up to timeoutMs
// (0: a pure test; negative: no time limit) for one, and returns false once
// the time is up or as soon as one of `wakeFds` is readable (a -1 among them
// is left out). At the end of input it is false and still waits, so a loop
// that polls it does not spin.
// At most kMaxWakeFds wake descriptors are waited on; any past them are left
// out.
constexpr size_t kMaxWakeFds = 4;
bool consoleKeyWaiting(int timeoutMs, std::initializer_list<int> wakeFds = {});

// The next key byte (0 to 255), waiting for it; -1 at the end of input.
int consoleReadKey();

// A menu's next key press, waiting for it: its byte; kKeySequence for the
// escape sequence of a function or cursor key, read to its end; -1 at the end
// of input. On a terminal an Escape followed within kEscapeDelayMs by another
// byte starts a sequence, as terminals send them; from a pipe or a file every
// byte is a key of its own.
constexpr int kEscape = 27;
constexpr int kKeySequence = 256;
constexpr int kEscapeDelayMs = 50;
int consoleReadKeyPress();

// Discards what has been typed on the terminal and not read yet, so that
// nothing of it reaches the shell after the program.
void consoleDiscardTypedKeys();
