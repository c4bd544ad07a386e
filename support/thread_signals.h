#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// One thread of a running process as /proc tells it: its id, its name and
// the signals it holds off.
struct ThreadSignals {
  pid_t tid = 0;
  std::string name;
  // Bit n - 1 for signal n (SigBlk).
  uint64_t blocked = 0;
};

// Every thread of process `pid`; the main thread's id is `pid`.
std::vector<ThreadSignals> threadSignals(pid_t pid);

// The asynchronous signals the program's handlers take (console/signals.h):
// those that end it (Ctrl-C, kill, a hang-up, Ctrl-\, SIGUSR1, a closed pipe,
// the real-time signals ...), Ctrl-Z's SIGTSTP and SIGCONT. Every thread but
// the main one holds them off.
std::vector<int> handledSignals();

// Whether `thread` runs with the mask it was given. glibc starts a thread
// with every signal held off, its own two (32 and 33) too, which no mask a
// program sets can hold off, and gives it its mask as it begins to run.
bool runsWithItsMask(const ThreadSignals& thread);

// The signals the kernel sends to the thread that faults. A thread of ours
// lets them through, so that a fault ends the process by its signal, or a
// sanitizer reports it.
std::vector<int> crashSignals();

// Those of `signals` that `thread` lets through, by name ("SIGINT SIGCONT");
// "" when it holds them all off.
std::string letThrough(const ThreadSignals& thread, const std::vector<int>& signals);
