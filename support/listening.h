#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

// What a listener checks in one channel of 16-bit sound at 44100 Hz (pitch by
// zero crossings, peak, loudness) and in a stereo recording (where sound starts,
// where a note is heard). Crossings go through the mean, which the ear does not
// hear, at the point where the line between two samples crosses it.
namespace listening {

using Sound = std::vector<int16_t>;
// Interleaved left and right samples.
using Recording = std::vector<int16_t>;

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

// The left channel of frames [first, first + count), as far as the recording
// goes.
inline Sound leftChannel(const Recording& stereo, int64_t first, int64_t count) {
  Sound left;
  for (int64_t i = first; i < first + count && 2 * i < static_cast<int64_t>(stereo.size()); ++i) {
    left.push_back(stereo[2 * i]);
  }
  return left;
}

// A gap: two or more frames in a row whose left sample is within
// kGapLevel of 0, where a device or server played silence in place of a block
// that came late (or a note ended); a server that resamples leaves a little
// around it. A note at an audible level never has two such samples in a row.
constexpr int64_t kGapFrames = 2;
constexpr int kGapLevel = 8;
// Frames left out at each side of a gap, where a server's own resampler
// smears its edges.
constexpr int64_t kGapEdgeFrames = 32;

// Whether a recording may hold gaps. A take of the silent output has none:
// every block is rendered whole, and a sound's own samples at 0 (the third
// of every cycle of the three-level square wave) are never taken for one.
enum class Gaps { kMayHold, kNone };

// The runs of frames [begin, end) within frames [first, first + count) of a
// recording, as far as it goes, that lie between gaps and away from their
// edges: the parts that played whole.
inline std::vector<std::pair<int64_t, int64_t>> wholeRuns(const Recording& stereo, int64_t first,
                                                          int64_t count,
                                                          Gaps gaps = Gaps::kMayHold) {
  const int64_t end = std::min(first + count, static_cast<int64_t>(stereo.size()) / 2);
  std::vector<std::pair<int64_t, int64_t>> runs;
  if (gaps == Gaps::kNone) {
    if (end > first) {
      runs.emplace_back(first, end);
    }
    return runs;
  }
  int64_t begin = first;  // of the run being read
  bool afterGap = false;
  while (begin < end) {
    int64_t gapBegin = end;
    int64_t gapEnd = end;
    for (int64_t i = begin; i < end && gapBegin == end;) {
      int64_t zeros = i;
      while (zeros < end && std::abs(int{stereo[2 * zeros]}) <= kGapLevel) {
        ++zeros;
      }
      if (zeros - i >= kGapFrames) {
        gapBegin = i;
        gapEnd = zeros;
      }
      i = std::max(zeros, i + 1);
    }
    const int64_t runBegin = afterGap ? begin + kGapEdgeFrames : begin;
    const int64_t runEnd = gapBegin < end ? gapBegin - kGapEdgeFrames : end;
    if (runEnd > runBegin) {
      runs.emplace_back(runBegin, runEnd);
    }
    begin = gapEnd;
    afterGap = true;
  }
  return runs;
}

// How many times the sound rises through 0, its zero samples passed over.
inline int risingThroughZero(const Sound& s) {
  int rising = 0;
  int previous = 0;  // sign of the last sample that was not 0
  for (const int16_t v : s) {
    const int sign = (v > 0) - (v < 0);
    rising += previous < 0 && sign > 0 ? 1 : 0;
    previous = sign != 0 ? sign : previous;
  }
  return rising;
}

// The pitch of the left channel over the frames [first, first + count) of a
// recording at `rate` that played whole: the median length of the periods
// between rising crossings within the runs between gaps. A gap, or a seam
// where frames went missing, breaks only the period it falls in, and the
// median passes over it; 0 when no run holds a whole period.
inline double pitchAt(const Recording& stereo, int64_t first, int64_t count, double rate = kRate) {
  std::vector<double> lengths;
  for (const auto& [begin, end] : wholeRuns(stereo, first, count)) {
    const std::vector<double> t = risingCrossings(leftChannel(stereo, begin, end - begin));
    for (size_t i = 1; i < t.size(); ++i) {
      lengths.push_back(t[i] - t[i - 1]);
    }
  }
  if (lengths.empty()) {
    return 0.0;
  }
  std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
  return rate / lengths[lengths.size() / 2];
}

// Of the half stretches in the stretch of `count` frames from `first` on
// (which may hold the end of the note before), the pitch nearest to `hz`
// over what played whole.
inline double pitchNear(const Recording& stereo, int64_t first, int64_t count, double hz,
                        double rate = kRate) {
  double nearest = 0.0;
  for (int64_t at = first; at <= first + count / 2; at += count / 8) {
    const double pitch = pitchAt(stereo, at, count / 2, rate);
    nearest = std::abs(pitch - hz) < std::abs(nearest - hz) ? pitch : nearest;
  }
  return nearest;
}

// The first frame from `from` on whose left sample is not 0.
inline std::optional<int64_t> firstSoundingFrame(const Recording& stereo, int64_t from) {
  for (int64_t i = from; 2 * i < static_cast<int64_t>(stereo.size()); ++i) {
    if (stereo[2 * i] != 0) {
      return i;
    }
  }
  return std::nullopt;
}

// The first stretch of `count` frames from `from` on, stepping by a quarter
// stretch, that sounds (peak of at least `minPeak`) at `hz` throughout what
// played whole of it (rising crossings through 0 per second of its runs
// between gaps), within `tolerance` (a fraction), and played whole for at
// least half its length; its first frame. A block that came late leaves a
// gap that neither hides the note nor moves its pitch.
inline std::optional<int64_t> firstStretchAt(const Recording& stereo, int64_t from, int64_t count,
                                             double hz, double tolerance, int minPeak,
                                             double rate = kRate, Gaps gaps = Gaps::kMayHold) {
  for (int64_t at = from; 2 * (at + count) <= static_cast<int64_t>(stereo.size());
       at += count / 4) {
    int rising = 0;
    int64_t played = 0;
    for (const auto& [begin, end] : wholeRuns(stereo, at, count, gaps)) {
      rising += risingThroughZero(leftChannel(stereo, begin, end - begin));
      played += end - begin;
    }
    if (peak(leftChannel(stereo, at, count)) >= minPeak && 2 * played >= count &&
        std::abs(static_cast<double>(rising) * rate / static_cast<double>(played) - hz) <=
            hz * tolerance) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace listening
