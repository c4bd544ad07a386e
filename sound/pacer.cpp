#include "sound/pacer.h"

#include <algorithm>

BlockPacer::BlockPacer(int64_t framesPerBlock, int rate, SoundClock::time_point start)
    : framesPerBlock_(framesPerBlock), rate_(rate), heardFrom_(start) {}

SoundClock::time_point BlockPacer::fillTime(int64_t block, int64_t framesWritten,
                                            int64_t framesPending, SoundClock::duration margin,
                                            SoundClock::time_point now) {
  const int64_t played = framesWritten - framesPending;
  if (framesPending > 0 && played <= 0) {
    // A device that has played nothing yet starts later, not now: until it
    // has, it is as if it started now, and no earlier reading counts.
    deviceTells_ = true;
    heardFrom_ = now;
    readingsTaken_ = 0;
  } else if (framesPending > 0) {
    deviceTells_ = true;
    readings_[readingsTaken_ % kReadings] = now - playingTime(played, rate_);
    ++readingsTaken_;
    heardFrom_ = *std::min_element(readings_.begin(),
                                   readings_.begin() + std::min(readingsTaken_, kReadings));
  }
  if (deviceTells_) {
    // Block k - 1 has been heard to its end at heardFrom_ + k blocks.
    return heardFrom_ + playingTime(block * framesPerBlock_, rate_) - margin;
  }
  return heardFrom_ + playingTime(std::max<int64_t>(block - 1, 0) * framesPerBlock_, rate_);
}
