/*
 * Carries one block's readings from fillTime through filled to written, where the fill's duration
 * and the device's lead feed FillMargin and the block counters advance.
 */
#include "sound/block_schedule.h"

#include <algorithm>

BlockSchedule::BlockSchedule(int64_t framesPerBlock, int rate, SoundClock::duration marginFloor,
                             SoundClock::duration devicePeriod, SoundClock::time_point start)
    : framesPerBlock_(framesPerBlock),
      rate_(rate),
      pacer_(framesPerBlock, rate, start),
      margin_(marginFloor, devicePeriod) {}

SoundClock::time_point BlockSchedule::fillTime(int64_t held, SoundClock::time_point now) {
  const SoundClock::time_point due =
      pacer_.fillTime(block_, framesWritten_, held, margin_.margin(), now);
  // Timing starts at the due time, so oversleeping it counts against the fill; if the thread only
  // set out after that, timing starts from then.
  began_ = std::max(due, now);
  return due;
}

bool BlockSchedule::filled(int64_t held, bool hasRoom, SoundClock::time_point now) {
  // A device that tells what it holds and holds nothing has played all it
  // had.
  ranDry_ = framesWritten_ > 0 && pacer_.deviceTells() && held == 0;
  const int64_t takenAhead =
      pacer_.deviceTells() ? pacer_.framesDue(framesWritten_, now) - held : 0;
  takenAhead_ = playingTime(std::max<int64_t>(takenAhead, 0), rate_);
  hadRoom_ = hasRoom;
  done_ = now;
  return ranDry_;
}

void BlockSchedule::written(bool underflowed, SoundClock::time_point now) {
  // When the write had to wait for room, the fill ends at done_, so that wait is not charged to
  // it.
  margin_.noteFill((hadRoom_ ? now : done_) - began_, takenAhead_);
  if (ranDry_ || underflowed) {
    pacer_.deviceRanDry();
    margin_.noteRanDry();
  }
  framesWritten_ += framesPerBlock_;
  ++block_;
}
