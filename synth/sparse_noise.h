#pragma once

#include <cstdint>

#include "synth/random.h"
#include "synth/truncate.h"

// The sparse noise's value for one tick: -aAmpl / 2, or on a hit a spike
// above it. The hit divisor is trunc(aFreq - 439) + 1 and the spike divisor
// trunc(aAmpl * 100) + 111, both cut from the exact double values; saturating
// them changes no remainder of a 15-bit draw, and a zero divisor counts as no
// hit.
inline float sparseNoise(float aAmpl, float aFreq) {
  if (aAmpl == 0.0f) {
    return 0.0f;
  }
  int64_t v = 0;
  const int32_t r1 = nextRandom();
  const int64_t n1 = int64_t{truncateToInt32(static_cast<double>(aFreq) - 439.0)} + 1;
  if (n1 != 0 && r1 % n1 == 1) {
    const int32_t r2 = nextRandom();
    const int64_t n2 = int64_t{truncateToInt32(static_cast<double>(aAmpl) * 100.0)} + 111;
    v = n2 != 0 ? r2 % n2 : 0;
  }
  return static_cast<float>((static_cast<double>(v) - 50.0 * aAmpl) / 100.0);
}
