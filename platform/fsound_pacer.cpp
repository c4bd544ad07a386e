/*
 * Works out when each block's fill is due from frames written and frames the device still holds.
 */
#include "platform/fsound_pacer.h"

#include <algorithm>

BlockPacer::BlockPacer(int64_t framesPerBlock, int rate, SoundClock::time_point start)
    : framesPerBlock_(framesPerBlock), rate_(rate), heardFrom_(start) {}

SoundClock::time_point BlockPacer::fillTime(int64_t block, int64_t framesWritten,
                                            int64_t framesPending, SoundClock::duration margin,
                                            SoundClock::time_point now) {
  if (framesPending > 0) {
    deviceTells_ = true;
    // At 44100 Hz with 4096 frames written and 1024 pending, 3072 have been played, so heardFrom_
    // is set about 69.7 ms before now.
    heardFrom_ = now - playingTime(std::max<int64_t>(framesWritten - framesPending, 0), rate_);
  }
  if (deviceTells_) {
    // Block k - 1 has been heard to its end at heardFrom_ + k blocks.
    return heardFrom_ + playingTime(block * framesPerBlock_, rate_) - margin;
  }
  // With no word from the device, block k is due when block k − 1 would start playing, so blocks 0
  // and 1 are both due at the start.
  return heardFrom_ + playingTime(std::max<int64_t>(block - 1, 0) * framesPerBlock_, rate_);
}
