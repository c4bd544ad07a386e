#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sound/output.h"
#include "sound/play_clock.h"

// Simulated time for the play loop: a sleep moves the time to its deadline at
// once, and the test moves it on (a fill that takes its time).
class SimulatedClock : public PlayClock {
 public:
  explicit SimulatedClock(SoundClock::time_point start) : now_(start) {}

  SoundClock::time_point now() override { return now_; }
  bool sleepUntil(SoundClock::time_point deadline) override {
    lastDeadline_ = deadline;
    now_ = std::max(now_, deadline);
    return true;
  }

  void advance(SoundClock::duration by) { now_ += by; }
  // The deadline of the last sleep.
  SoundClock::time_point lastDeadline() const { return lastDeadline_; }

 private:
  SoundClock::time_point now_;
  SoundClock::time_point lastDeadline_;
};

// A device on simulated time that plays in real time from the first write,
// tells what it holds and takes each write whole at once, but has no room
// until the time the test sets; after running dry it plays the gap and then
// what comes.
class SimulatedOutput : public StreamOutput {
 public:
  SimulatedOutput(SimulatedClock& clock, int rate, int64_t periodFrames)
      : clock_(clock), rate_(rate), periodFrames_(periodFrames) {}

  bool start() override { return true; }
  bool stop(bool, std::chrono::milliseconds) override { return true; }
  void close() override {}
  int64_t room() override {
    return clock_.now() < roomFrom_ ? 0 : std::numeric_limits<int32_t>::max();
  }
  int64_t held() const override {
    if (written_ == 0) {
      return 0;
    }
    const auto played =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now() - playingFrom_).count();
    return std::max<int64_t>(written_ - played * rate_ / 1'000'000'000, 0);
  }
  int64_t periodFrames() const override { return periodFrames_; }
  WriteResult write(const int16_t*, int64_t count) override {
    if (written_ == 0) {
      playingFrom_ = clock_.now();
    } else if (held() == 0) {
      playingFrom_ = clock_.now() - playingTime(written_, rate_);
    }
    written_ += count;
    heldAfterWrites_.push_back(held());
    return WriteResult::played;
  }
  const char* failure() const override { return ""; }

  // No room until `from`.
  void roomFrom(SoundClock::time_point from) { roomFrom_ = from; }
  // What it held right after each write.
  const std::vector<int64_t>& heldAfterWrites() const { return heldAfterWrites_; }

 private:
  SimulatedClock& clock_;
  int rate_;
  int64_t periodFrames_;
  SoundClock::time_point roomFrom_{};
  SoundClock::time_point playingFrom_{};
  int64_t written_ = 0;
  std::vector<int64_t> heldAfterWrites_;
};
