#pragma once

#include <cstdint>

// An oscillator's waveform. The `wave` field holds any 32-bit value: one
// outside 1 to 5 leaves the output as it was.
enum Wave : int32_t {
  kSine = 1,
  kRamp = 2,          // climbs over ten cycles, since the position wraps at 10
  kRampLessHalf = 3,  // the ramp less one half
  kSquare = 4,        // three levels, each held a third of the cycle
  kNoise = 5,         // sparse noise: the frequency sets the density of hits
};
