#pragma once

// The signal handlers that keep the terminal right on every way out
// (terminal_mode.h):
// - every signal whose default action ends the process (SIGINT, SIGTERM,
//   SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, the crash signals, SIGUSR1, ...)
//   releases the terminal, then ends the process by that same signal, as its
//   default action would have;
// - SIGTSTP (Ctrl-Z) puts the terminal back before the process stops;
// - SIGCONT makes the input raw again when the process is in the foreground.
// A signal that is ignored or already handled when they are installed is left
// as it is: nohup and a background job keep their ignored signals, and a
// sanitizer keeps its crash report.
void installConsoleSignalHandlers();

// A function endBySignal runs once the terminal is released, before the
// process ends, to save what must not be lost: async-signal-safe and bounded
// in time. nullptr: none.
void setEndingHook(void (*hook)());

// Releases the terminal, runs the ending hook and ends the process by `signalNumber` with its
// default action, even when the signal is ignored or blocked.
// Async-signal-safe.
[[noreturn]] void endBySignal(int signalNumber);
