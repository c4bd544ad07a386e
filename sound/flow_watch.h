#pragma once

#include <cstdint>

#include "sound/clock.h"

// Whether an output plays. From the first reading at which it has played
// any frame (one written that it no longer holds), it must play `frames` more
// over at least their playing time on the clock. Frames it tells it played
// faster than the clock allows, beyond a step a sound server may take ahead,
// were not played: the count starts again from there. So an output that takes
// frames into its buffer and holds them plays nothing, and neither does one
// that takes its whole buffer at once and then nothing more (a sound server's
// stream on a suspended sink).
class FlowWatch {
 public:
  FlowWatch(int64_t frames, int rate)
      : frames_(frames), rate_(rate), time_(playingTime(frames, rate)) {}

  // The output has played `played` frames by `now`; true once it plays.
  bool plays(int64_t played, SoundClock::time_point now) {
    if (!started_ || played - fromPlayed_ > framesIn(now - fromAt_, rate_) + aheadStep()) {
      started_ = played > 0;
      fromPlayed_ = played;
      fromAt_ = now;
      return false;
    }
    return played - fromPlayed_ >= frames_ && now - fromAt_ >= time_;
  }

 private:
  // What a sound server may take ahead of its playing position at once.
  int64_t aheadStep() const { return frames_ / 2; }

  int64_t frames_;
  int rate_;
  SoundClock::duration time_;
  bool started_ = false;
  // The reading the count starts from.
  int64_t fromPlayed_ = 0;
  SoundClock::time_point fromAt_{};
};
