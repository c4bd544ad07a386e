#include "sound/fill_margin.h"

#include <algorithm>

FillMargin::FillMargin(SoundClock::duration floor, SoundClock::duration devicePeriod)
    : floor_(floor), devicePeriod_(devicePeriod), margin_(std::max(floor, devicePeriod)) {}

void FillMargin::noteFill(SoundClock::duration took, SoundClock::duration takenAhead) {
  took_[next_] = std::max(took, SoundClock::duration::zero());
  takenAhead_[next_] = std::max(takenAhead, SoundClock::duration::zero());
  next_ = (next_ + 1) % kRecentFills;
  const SoundClock::duration slowest = *std::max_element(took_.begin(), took_.end());
  const SoundClock::duration step =
      std::max(devicePeriod_, *std::max_element(takenAhead_.begin(), takenAhead_.end()));
  // The slowest fill counts once, not twice over: what makes a fill slow is a
  // late wake-up, which does not grow with the fill, and each millisecond
  // added here delays every key by as much.
  margin_ = std::max(floor_, slowest + step);
  fillsSinceDry_ = std::min(fillsSinceDry_ + 1, kFillsAfterRunningDry);
  if (fillsSinceDry_ < kFillsAfterRunningDry) {
    margin_ = std::max(margin_, dryMargin_);
  }
}

void FillMargin::noteRanDry() {
  dryMargin_ = margin_;
  fillsSinceDry_ = 0;
}
