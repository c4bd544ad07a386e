#pragma once

// The signal handlers that keep the terminal right on every way out
// (console/terminal_mode.h):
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

// From now on Ctrl-Z (SIGTSTP) does not stop the process by itself: it makes
// the returned descriptor readable, and the thread that waits on it puts away
// what must not stop with the process (the sound device: a JACK server drops
// a client that stops answering), then calls consoleStopNow(). -1 when no pipe
// could be made: Ctrl-Z then stops the process at once.
int deferConsoleStops();
// Whether a Ctrl-Z came since the last call; empties the descriptor. Never
// blocks.
bool takeConsoleStop();
// Puts the terminal back and stops the process as Ctrl-Z does; returns once
// it is continued, with raw input again.
void consoleStopNow();

// Releases the terminal, runs the ending hook and ends the process by `signalNumber` with its
// default action, even when the signal is ignored or blocked.
// Async-signal-safe.
[[noreturn]] void endBySignal(int signalNumber);
