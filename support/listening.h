#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// What a listener checks in a stretch of rendered sound (one channel of
// 16-bit samples at 44100 Hz): its pitch by zero crossings, its peak and its
// loudness. Crossings are taken through the signal's mean, as the ear does
// not hear a constant offset, at the point between two samples where the
// line joining them crosses it.
namespace listening {

using Sound = std::vector<int16_t>;

constexpr double kRate = 44100.0;

inline double mean(const Sound& s) {
  double sum = 0.0;
  for (const int16_t v : s) {
    sum += v;
  }
  return s.empty() ? 0.0 : sum / static_cast<double>(s.size());
}

// The times, in frames, at which the signal rises through its mean.
inline std::vector<double> risingCrossings(const Sound& s) {
  const double m = mean(s);
  std::vector<double> times;
  for (size_t i = 1; i < s.size(); ++i) {
    const double before = s[i - 1] - m;
    const double now = s[i] - m;
    if (before < 0.0 && now >= 0.0) {
      times.push_back(static_cast<double>(i - 1) + before / (before - now));
    }
  }
  return times;
}

// Cycles per second between the first and the last rising crossing; 0 for a
// sound that does not cross its mean twice.
inline double frequency(const Sound& s) {
  const std::vector<double> t = risingCrossings(s);
  return t.size() < 2 ? 0.0 : kRate * static_cast<double>(t.size() - 1) / (t.back() - t.front());
}

// The length of every whole cycle, in seconds.
inline std::vector<double> periods(const Sound& s) {
  const std::vector<double> t = risingCrossings(s);
  std::vector<double> lengths;
  for (size_t i = 1; i < t.size(); ++i) {
    lengths.push_back((t[i] - t[i - 1]) / kRate);
  }
  return lengths;
}

// The largest magnitude of a sample.
inline int32_t peak(const Sound& s) {
  int32_t p = 0;
  for (const int16_t v : s) {
    p = std::max(p, std::abs(int32_t{v}));
  }
  return p;
}

// The peak of every whole cycle.
inline std::vector<int32_t> cyclePeaks(const Sound& s) {
  const std::vector<double> t = risingCrossings(s);
  std::vector<int32_t> peaks;
  for (size_t i = 1; i < t.size(); ++i) {
    int32_t p = 0;
    for (auto k = static_cast<size_t>(std::ceil(t[i - 1])); k < std::ceil(t[i]); ++k) {
      p = std::max(p, std::abs(int32_t{s[k]}));
    }
    peaks.push_back(p);
  }
  return peaks;
}

// Root mean square about 0.
inline double rms(const Sound& s) {
  double sum = 0.0;
  for (const int16_t v : s) {
    sum += static_cast<double>(v) * v;
  }
  return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace listening
