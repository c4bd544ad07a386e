#pragma once

#include <csignal>

// The asynchronous signals: every signal but those the kernel sends to the
// thread that faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS),
// which must stay deliverable there for the process to end by them, or for a
// sanitizer to report them.
sigset_t asynchronousSignals();

// Holds the asynchronous signals off the calling thread while it lives, and
// puts the thread's mask back as it was after. A thread starts with its
// creator's mask, so every thread started meanwhile, by us or by a library
// inside a call made meanwhile, never takes one: the kernel hands them to
// the main thread, whose handlers then run alone. Made around every start of
// a thread and every library call that may start one; from the start of a
// new thread on, no signal can land on it.
class AsynchronousSignalsBlocked {
 public:
  AsynchronousSignalsBlocked();
  ~AsynchronousSignalsBlocked();
  AsynchronousSignalsBlocked(const AsynchronousSignalsBlocked&) = delete;
  AsynchronousSignalsBlocked& operator=(const AsynchronousSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};
