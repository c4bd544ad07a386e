#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sound/clock.h"

// When to fill each block of a stream. The playing position runs on the
// steady clock from the start, and is set anew from the device whenever the
// device tells how many written frames it still holds. What a device tells
// can be behind (a sound server's client learns only now and then what the
// server has taken) but never ahead, so the position is the earliest that the
// last few readings give: a late one does not delay the fills, and the
// device's clock can still drift from the steady clock.
//
// On a device that tells, block k is filled just in time: when the device
// still holds only `margin` of block k - 1, so that a change reaches the ear
// as soon as the block size allows. Block 0 is filled at once.
//
// A device that takes every write at once (a file or null sink, a failed
// device, the silent output) holds none and tells nothing: there block k is
// filled when block k - 1 starts to be heard, so blocks 0 and 1 are filled at
// once and every later one a block after the one before.
//
// Either way the times are absolute: a fill that comes late, or takes long,
// does not move the times of the blocks after it.
class BlockPacer {
 public:
  BlockPacer(int64_t framesPerBlock, int rate, SoundClock::time_point start);

  // `framesWritten` frames have gone to the device, which still holds
  // `framesPending` of them (0 when it does not tell).
  SoundClock::time_point fillTime(int64_t block, int64_t framesWritten, int64_t framesPending,
                                  SoundClock::duration margin, SoundClock::time_point now);

  // The device ran dry and played silence until the last block came: the
  // stream now plays later than its readings so far say, and none of them
  // counts any more.
  void deviceRanDry() { readingsTaken_ = 0; }

  // Whether the device has ever told what it holds.
  bool deviceTells() const { return deviceTells_; }
  // How many of `framesWritten` the device should still hold at `now` by the
  // playing position; fewer tells it took some ahead.
  int64_t framesDue(int64_t framesWritten, SoundClock::time_point now) const {
    return framesWritten - framesIn(now - heardFrom_, rate_);
  }

 private:
  // About a second and a half of blocks.
  static constexpr size_t kReadings = 8;

  int64_t framesPerBlock_;
  int rate_;
  SoundClock::time_point heardFrom_;  // when frame 0 was heard
  // When frame 0 was heard, by each of the device's last readings.
  std::array<SoundClock::time_point, kReadings> readings_;
  size_t readingsTaken_ = 0;
  bool deviceTells_ = false;
};
