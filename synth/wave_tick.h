#pragma once

#include <cmath>
#include <cstdint>

#include "synth/constants.h"
#include "synth/sparse_noise.h"
#include "synth/wave.h"

// How far an oscillator of frequency `freq` moves in one frame, in cycles.
inline double positionStep(float freq) {
  return static_cast<double>(freq) / kMixRate;
}

// One frame of an oscillator on plain values: advances `pos` by `step`
// (positionStep(aFreq)), wraps it once from above 10, and computes `out` for
// `wave`. Every expression is evaluated in double and rounded to float where
// it is stored. A wave outside 1 to 5 leaves `out` as it was.
//
// A position that is no longer finite (after an infinite or NaN frequency)
// would stay so for ever and silence the oscillator: the next tick starts it
// again from 0. A finite position is never touched. The test, made at every
// tick, costs about 1 % of the time of the voice with all four LFOs.
inline void tickWave(float& pos, float& out, float aPhase, float aAmpl, float aFreq, double step,
                     int32_t wave) {
  const float from = std::isfinite(pos) ? pos : 0.0f;
  float p = static_cast<float>(static_cast<double>(from) + step);
  if (p > 10.0f) {
    p = static_cast<float>(static_cast<double>(p) - 10.0);
  }
  pos = p;

  // 6.2831853 is the decimal constant, not 2 pi in full.
  switch (wave) {
    case Wave::kSine:
      out = static_cast<float>(std::sin((static_cast<double>(p) + aPhase) * 6.2831853) * aAmpl);
      break;
    case Wave::kRamp:
      out = static_cast<float>(static_cast<double>(p) * aAmpl);
      break;
    case Wave::kRampLessHalf:
      out = static_cast<float>(static_cast<double>(p) * aAmpl - 0.5);
      break;
    case Wave::kSquare: {
      const auto s = static_cast<float>(std::sin((static_cast<double>(p) + aPhase) * 6.2831853));
      out = s > 0.5f ? aAmpl : (s < -0.5f ? -aAmpl : 0.0f);
      break;
    }
    case Wave::kNoise:
      out = sparseNoise(aAmpl, aFreq);
      break;
    default:
      break;
  }
}
