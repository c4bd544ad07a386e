#pragma once

#include <pthread.h>
#include <sched.h>

// Real-time priority of the play thread where the system grants it: above
// every ordinary thread, below the sound servers' own (PulseAudio takes 5,
// JACK 10 by default), which must run for anything to be heard.
constexpr int kPlayThreadPriority = 3;

// Puts the calling thread at the play thread's priority; without the right
// to it the thread runs on at its normal priority.
void askForRealTime();

// The calling thread at the play thread's priority for as long as this
// lives, then back to what it was. Threads started meanwhile keep the
// priority: a device opened this way serves the play thread with threads of
// its own (the pulse plugin's client, for one) that an ordinary busy thread
// cannot hold back while the play thread waits on them.
class RealTimeWhile {
 public:
  RealTimeWhile();
  ~RealTimeWhile();
  RealTimeWhile(const RealTimeWhile&) = delete;
  RealTimeWhile& operator=(const RealTimeWhile&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool raised_ = false;
};
