#pragma once

#include <chrono>
#include <cstdint>

// The clock the play thread keeps its deadlines on.
using SoundClock = std::chrono::steady_clock;

// How long `frames` take to play at `rate`, exact in nanoseconds for any run
// time: whole seconds and the rest apart.
inline SoundClock::duration playingTime(int64_t frames, int rate) {
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  const std::chrono::nanoseconds exact{frames / rate * kNanosPerSecond +
                                       frames % rate * kNanosPerSecond / rate};
  return std::chrono::duration_cast<SoundClock::duration>(exact);
}

// The whole frames that play at `rate` in `duration`.
inline int64_t framesIn(SoundClock::duration duration, int rate) {
  const int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  return nanos / kNanosPerSecond * rate + nanos % kNanosPerSecond * rate / kNanosPerSecond;
}
