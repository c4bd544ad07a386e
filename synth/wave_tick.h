#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "synth/constants.h"
#include "synth/same_bits.h"
#include "synth/sparse_noise.h"
#include "synth/wave.h"

// One frame of an oscillator on plain values: the position advances, then the
// wave gives the output there. Every expression is evaluated in double and
// rounded to float where it is stored.

// How far an oscillator of frequency `freq` moves in one frame, in cycles.
inline double positionStep(float freq) {
  return static_cast<double>(freq) / kMixRate;
}

// Keeps `step` at positionStep(freq): divided out again only when `freq` is
// not the frequency `stepFreq` holds, which then takes it.
inline void followStep(float freq, float& stepFreq, double& step) {
  if (!sameBits(freq, stepFreq)) {
    stepFreq = freq;
    step = positionStep(freq);
  }
}

// The position one frame on: a finite `pos` advanced by `step`
// (positionStep(aFreq)), wrapped once from above 10.
inline float advanceFinite(float pos, double step) {
  const auto p = static_cast<float>(static_cast<double>(pos) + step);
  return p > 10.0f ? static_cast<float>(static_cast<double>(p) - 10.0) : p;
}

// The same from any position. One that is no longer finite (after an infinite
// or NaN frequency) would stay so for ever and silence the oscillator: the
// next tick starts it again from 0. A finite position is never touched.
inline float advancePosition(float pos, double step) {
  return advanceFinite(std::isfinite(pos) ? pos : 0.0f, step);
}

// Whether `ticks` advances from `pos` by `step`, as in one reading, all start
// from a finite position, so that advanceFinite serves for each. An advance
// moves the position by |step| at most, give or take half a float step of
// rounding, and the wrap only brings it nearer 0: over so few ticks it stays
// within a hair of |pos| + ticks * |step|, far below the largest float
// (3.4e38). A NaN or infinite start or step fails the test.
inline bool staysFinite(float pos, double step, int32_t ticks) {
  return std::fabs(static_cast<double>(pos)) + ticks * std::fabs(step) < 1e38;
}

// The output of wave kWave at position `p`. A wave outside 1 to 5 (kWave 0)
// gives `out`, the output as it was.
template <int32_t kWave>
inline float waveOutput(float p, float aPhase, float aAmpl, float aFreq, float out) {
  // 6.2831853 is the decimal constant, not 2 pi in full.
  if constexpr (kWave == Wave::kSine) {
    return static_cast<float>(std::sin((static_cast<double>(p) + aPhase) * 6.2831853) * aAmpl);
  } else if constexpr (kWave == Wave::kRamp) {
    return static_cast<float>(static_cast<double>(p) * aAmpl);
  } else if constexpr (kWave == Wave::kRampLessHalf) {
    return static_cast<float>(static_cast<double>(p) * aAmpl - 0.5);
  } else if constexpr (kWave == Wave::kSquare) {
    const auto s = static_cast<float>(std::sin((static_cast<double>(p) + aPhase) * 6.2831853));
    return s > 0.5f ? aAmpl : (s < -0.5f ? -aAmpl : 0.0f);
  } else if constexpr (kWave == Wave::kNoise) {
    return sparseNoise(aAmpl, aFreq);
  } else {
    return out;
  }
}

// Calls f(shape) with shape a std::integral_constant holding `wave`, or 0 for
// any wave outside 1 to 5: a loop of ticks inside f chooses its wave once.
template <typename F>
inline void withWave(int32_t wave, F&& f) {
  switch (wave) {
    case Wave::kSine:
      f(std::integral_constant<int32_t, Wave::kSine>{});
      break;
    case Wave::kRamp:
      f(std::integral_constant<int32_t, Wave::kRamp>{});
      break;
    case Wave::kRampLessHalf:
      f(std::integral_constant<int32_t, Wave::kRampLessHalf>{});
      break;
    case Wave::kSquare:
      f(std::integral_constant<int32_t, Wave::kSquare>{});
      break;
    case Wave::kNoise:
      f(std::integral_constant<int32_t, Wave::kNoise>{});
      break;
    default:
      f(std::integral_constant<int32_t, 0>{});
      break;
  }
}
