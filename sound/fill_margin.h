#pragma once

#include <array>
#include <cstddef>

#include "sound/clock.h"

// How much of the previous block the device must still hold when the play
// thread sets out to fill the next one: enough to cover the slowest of the
// recent fills (from the moment the fill was due to its block being on the
// device, so a late wake-up counts too), plus the step in which the device
// takes frames: its period, or the most it has lately been seen to take ahead
// of its playing position, whichever is more (a sound server takes what it
// will mix a stretch ahead). Never less than the floor, nor, for a minute
// after the device ran dry, than the margin learned from the fill that ran it
// dry: a machine that stalled that long once is likely to again.
class FillMargin {
 public:
  FillMargin(SoundClock::duration floor, SoundClock::duration devicePeriod);

  // One fill: how long it took, and how far ahead of its playing position
  // the device had taken frames just before the block was written. Every
  // fill is noted, so that a slow one is forgotten after as many others.
  void noteFill(SoundClock::duration took, SoundClock::duration takenAhead);
  // The device ran dry before the last fill noted reached it.
  void noteRanDry();
  SoundClock::duration margin() const { return margin_; }

  // About three seconds of fills: a slow one is remembered that long. A
  // machine whose cores are taken away stalls in bursts up to 3.5 s apart, and
  // while a slow fill is remembered every key is heard later by as much, so
  // the memory is as long as such a gap and no longer.
  static constexpr size_t kRecentFills = 16;
  // About a minute of fills: an underflow through a sound server costs more
  // than the wait it saves, and a machine that ran the device dry once tends
  // to again within the minute.
  static constexpr size_t kFillsAfterRunningDry = 320;

 private:
  SoundClock::duration floor_;
  SoundClock::duration devicePeriod_;
  std::array<SoundClock::duration, kRecentFills> took_{};
  std::array<SoundClock::duration, kRecentFills> takenAhead_{};
  size_t next_ = 0;
  SoundClock::duration margin_;
  SoundClock::duration dryMargin_{};
  size_t fillsSinceDry_ = kFillsAfterRunningDry;
};
