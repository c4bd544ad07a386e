#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

// What a listener checks of recorded 16-bit stereo frames (left, right).

// The frequency of the left channel over frames [first, first + count), by
// its rising zero crossings; 0 for a silent stretch.
inline double zeroCrossingHz(const std::vector<int16_t>& stereo, int64_t first, int64_t count,
                             int rate) {
  int rising = 0;
  int previous = 0;  // sign of the last sample that was not 0
  for (int64_t i = first; i < first + count && 2 * i < static_cast<int64_t>(stereo.size()); ++i) {
    const int sign = (stereo[2 * i] > 0) - (stereo[2 * i] < 0);
    rising += previous < 0 && sign > 0 ? 1 : 0;
    previous = sign != 0 ? sign : previous;
  }
  return static_cast<double>(rising) * rate / static_cast<double>(count);
}

// The loudest left sample of frames [first, first + count).
inline int peakOf(const std::vector<int16_t>& stereo, int64_t first, int64_t count) {
  int peak = 0;
  for (int64_t i = first; i < first + count && 2 * i < static_cast<int64_t>(stereo.size()); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(stereo[2 * i])));
  }
  return peak;
}

// The first frame from `from` on whose left sample is not 0.
inline std::optional<int64_t> firstSoundingFrame(const std::vector<int16_t>& stereo, int64_t from) {
  for (int64_t i = from; 2 * i < static_cast<int64_t>(stereo.size()); ++i) {
    if (stereo[2 * i] != 0) {
      return i;
    }
  }
  return std::nullopt;
}

// The first stretch of `count` frames from `from` on, stepping by a quarter
// stretch, that sounds (peak of at least `minPeak`) at `hz` within
// `tolerance` (a fraction); its first frame.
inline std::optional<int64_t> firstStretchAt(const std::vector<int16_t>& stereo, int64_t from,
                                             int64_t count, double hz, double tolerance,
                                             int minPeak, int rate) {
  for (int64_t at = from; 2 * (at + count) <= static_cast<int64_t>(stereo.size());
       at += count / 4) {
    const double found = zeroCrossingHz(stereo, at, count, rate);
    if (peakOf(stereo, at, count) >= minPeak && std::abs(found - hz) <= hz * tolerance) {
      return at;
    }
  }
  return std::nullopt;
}
