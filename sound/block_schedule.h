#pragma once

#include <cstdint>

#include "sound/clock.h"
#include "sound/fill_margin.h"
#include "sound/pacer.h"

// The play thread's decisions for a stream's blocks on a device: when to fill
// each one (BlockPacer), how much margin to leave (FillMargin), and whether
// the device ran dry before the block came. The thread reads the device and
// the clock and hands the readings over, for each block in this order:
//
//   fillTime  before the sleep: what the device holds now;
//   filled    once the fill has returned: what it holds, whether it has room;
//   written   once the block is on the device.
//
// A block whose write fails is not written(): the device is lost, and so is
// this schedule.
class BlockSchedule {
 public:
  BlockSchedule(int64_t framesPerBlock, int rate, SoundClock::duration marginFloor,
                SoundClock::duration devicePeriod, SoundClock::time_point start);

  // When to fill the next block: the device holds `held` frames at `now`.
  SoundClock::time_point fillTime(int64_t held, SoundClock::time_point now);
  // The fill has returned: at `now` the device holds `held` frames and has
  // room for the block or not. True when the device ran dry: it has played
  // all it had, and plays a gap until the block arrives.
  bool filled(int64_t held, bool hasRoom, SoundClock::time_point now);
  // The block is on the device at `now`; `underflowed` when the device says
  // it ran out of frames before.
  void written(bool underflowed, SoundClock::time_point now);

  SoundClock::duration margin() const { return margin_.margin(); }

 private:
  int64_t framesPerBlock_;
  int rate_;
  BlockPacer pacer_;
  FillMargin margin_;
  int64_t block_ = 0;
  int64_t framesWritten_ = 0;
  // The block's fill, from when it was due (or the thread set out, if
  // later) to when it was done: a late wake-up counts.
  SoundClock::time_point began_;
  // When the fill was done, and whether a write then waited for room: that
  // wait is no cost of the fill, as at the start of a sound server's stream.
  SoundClock::time_point done_;
  bool hadRoom_ = true;
  bool ranDry_ = false;
  SoundClock::duration takenAhead_{};
};
