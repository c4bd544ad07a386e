#pragma once

#include <array>
#include <cstddef>

#include "platform/fsound_clock.h"

// How much of the previous block the device must still hold when the play
// thread sets out to fill the next one: enough to cover the slowest of the
// recent fills (from the moment the fill was due to its block being on the
// device, so a late wake-up counts too) twice over, plus the device's period,
// the step in which the device takes frames and tells what it holds. Never
// less than the floor.
class FillMargin {
 public:
  FillMargin(SoundClock::duration floor, SoundClock::duration devicePeriod);

  void noteFill(SoundClock::duration took);
  SoundClock::duration margin() const { return margin_; }

 private:
  // About six seconds of fills: a slow one is remembered that long.
  static constexpr size_t kRecentFills = 32;
  static constexpr int kSafetyFactor = 2;

  SoundClock::duration floor_;
  SoundClock::duration devicePeriod_;
  std::array<SoundClock::duration, kRecentFills> recent_{};
  size_t next_ = 0;
  SoundClock::duration margin_;
};
