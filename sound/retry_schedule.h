#pragma once

#include <cstdint>

#include "sound/clock.h"

// When a lost device is tried again: every kRetryEvery from the moment it was
// lost, on that grid whatever a try costs, so a slow try skips a turn rather
// than moving the ones after it.
constexpr SoundClock::duration kRetryEvery = std::chrono::seconds(2);

// The first try after `now` for a device lost at `lostAt`, never at `lostAt`
// itself.
inline SoundClock::time_point nextRetry(SoundClock::time_point lostAt, SoundClock::time_point now) {
  const int64_t tries = now < lostAt ? 0 : (now - lostAt) / kRetryEvery;
  return lostAt + (tries + 1) * kRetryEvery;
}

// The whole seconds from `from` to `to`, 0 when `to` comes first.
inline int64_t wholeSeconds(SoundClock::time_point from, SoundClock::time_point to) {
  return to < from ? 0 : std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}
