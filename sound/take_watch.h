#pragma once

#include "sound/clock.h"

// Whether a device still takes sound. Each time it takes frames it still holds
// some to play; once those have played it must take more. One that has taken
// nothing for `patience` past that deadline has stopped. (A sound server
// takes frames in large steps, as it mixes ahead, so the deadline is what the
// device holds, not when it last took some.)
class TakeWatch {
 public:
  TakeWatch(SoundClock::time_point now, SoundClock::duration held, SoundClock::duration patience)
      : patience_(patience), giveUpAt_(now + held + patience) {}

  void took(SoundClock::time_point now, SoundClock::duration held) {
    giveUpAt_ = now + held + patience_;
  }
  bool stopped(SoundClock::time_point now) const { return now >= giveUpAt_; }
  // When the device counts as stopped if it takes nothing until then.
  SoundClock::time_point giveUpAt() const { return giveUpAt_; }

 private:
  SoundClock::duration patience_;
  SoundClock::time_point giveUpAt_;
};
