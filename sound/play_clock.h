#pragma once

#include <thread>

#include "sound/clock.h"

// The time and the sleeps of the play thread's loop and of the writes it
// waits on: the steady clock, with sleeps that a stop may cut short, or a
// test's simulated time.
class PlayClock {
 public:
  virtual ~PlayClock() = default;
  virtual SoundClock::time_point now() = 0;
  // Sleeps until `deadline`; false when the loop is to stop first.
  virtual bool sleepUntil(SoundClock::time_point deadline) = 0;
};

// The steady clock, with sleeps that nothing cuts short.
class SteadyPlayClock : public PlayClock {
 public:
  SoundClock::time_point now() override { return SoundClock::now(); }
  bool sleepUntil(SoundClock::time_point deadline) override {
    std::this_thread::sleep_until(deadline);
    return true;
  }
};
