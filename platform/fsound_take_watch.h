#pragma once

#include "platform/fsound_clock.h"

// Whether a device still takes sound: one that has taken no frame for
// `patience` since a write set out, or since it last took some, has stopped.
class TakeWatch {
 public:
  TakeWatch(SoundClock::time_point start, SoundClock::duration patience)
      : patience_(patience), lastTaken_(start) {}

  void took(SoundClock::time_point now) { lastTaken_ = now; }
  bool stopped(SoundClock::time_point now) const { return now - lastTaken_ >= patience_; }
  // When the device counts as stopped if it takes nothing until then.
  SoundClock::time_point giveUpAt() const { return lastTaken_ + patience_; }

 private:
  SoundClock::duration patience_;
  SoundClock::time_point lastTaken_;
};
