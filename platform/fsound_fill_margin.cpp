/*
 * After each fill, stores how long it took in a ring of recent fills and recomputes the margin:
 * kSafetyFactor times the slowest, plus the device period, never below the floor.
 */
#include "platform/fsound_fill_margin.h"

#include <algorithm>

FillMargin::FillMargin(SoundClock::duration floor, SoundClock::duration devicePeriod)
    : floor_(floor), devicePeriod_(devicePeriod), margin_(std::max(floor, devicePeriod)) {}

void FillMargin::noteFill(SoundClock::duration took) {
  // A negative duration counts as zero.
  recent_[next_] = std::max(took, SoundClock::duration::zero());
  next_ = (next_ + 1) % kRecentFills;
  const SoundClock::duration worst = *std::max_element(recent_.begin(), recent_.end());
  margin_ = std::max(floor_, kSafetyFactor * worst + devicePeriod_);
}
