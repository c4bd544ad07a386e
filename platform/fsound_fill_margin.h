#pragma once

#include <array>
#include <cstddef>

#include "platform/fsound_clock.h"

// How much of the previous block the device must still hold when the play
// thread sets out to fill the next one: enough to cover the slowest of the
// recent fills (from the moment the fill was due to its block being on the
// device, so a late wake-up counts too) twice over, plus the step in which
// the device takes frames: its period, or the most it has lately been seen to
// take ahead of its playing position, whichever is more (a sound server takes
// what it will mix a stretch ahead). Never less than the floor.
class FillMargin {
 public:
  FillMargin(SoundClock::duration floor, SoundClock::duration devicePeriod);

  // One fill: how long it took, and how far ahead of its playing position
  // the device had taken frames just before the block was written.
  void noteFill(SoundClock::duration took, SoundClock::duration takenAhead);
  SoundClock::duration margin() const { return margin_; }

  // About six seconds of fills: a slow one is remembered that long. Longer
  // memory bought no fewer underflows on a busy machine (the first hiccup of
  // a fresh program meets no memory at all), and a hiccup, or the large step
  // a sound server takes as it starts, held every key a block late for as
  // long as it was remembered.
  static constexpr size_t kRecentFills = 32;

 private:
  static constexpr int kSafetyFactor = 2;

  SoundClock::duration floor_;
  SoundClock::duration devicePeriod_;
  std::array<SoundClock::duration, kRecentFills> took_{};
  std::array<SoundClock::duration, kRecentFills> takenAhead_{};
  size_t next_ = 0;
  SoundClock::duration margin_;
};
