#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sound/output.h"
#include "sound/play_clock.h"

// Simulated time for the play loop: a sleep moves the time to its deadline at
// once, and the test moves it on (a fill that takes its time). A clock that
// is stopping cuts every sleep short.
class SimulatedClock : public PlayClock {
 public:
  explicit SimulatedClock(SoundClock::time_point start) : now_(start) {}

  SoundClock::time_point now() override { return now_; }
  bool sleepUntil(SoundClock::time_point deadline) override {
    lastDeadline_ = deadline;
    now_ = std::max(now_, deadline);
    return !stopping_;
  }

  void advance(SoundClock::duration by) { now_ += by; }
  void stop() { stopping_ = true; }
  // The deadline of the last sleep.
  SoundClock::time_point lastDeadline() const { return lastDeadline_; }

 private:
  SoundClock::time_point now_;
  SoundClock::time_point lastDeadline_;
  bool stopping_ = false;
};

// How a simulated device plays what it is written.
enum class Plays {
  // In real time from the first write, or from the time set, whichever is
  // later; after running dry it plays the gap and then what comes.
  inRealTime,
  // At once: it holds nothing (a file, a null device).
  atOnce,
  // Never: it holds all it takes (a stream its server does not play).
  never,
  // Its whole buffer at once, and nothing after (a sound server's stream on
  // a suspended sink).
  itsBufferAtOnce,
};

// A device on simulated time that tells what it holds and takes each write
// whole at once, as room allows: all of its buffer, and nothing until the
// time the test sets.
class SimulatedOutput : public StreamOutput {
 public:
  SimulatedOutput(SimulatedClock& clock, int rate, int64_t periodFrames,
                  Plays plays = Plays::inRealTime,
                  int64_t bufferFrames = std::numeric_limits<int32_t>::max())
      : clock_(clock),
        rate_(rate),
        periodFrames_(periodFrames),
        plays_(plays),
        bufferFrames_(bufferFrames) {}

  bool start() override { return true; }
  bool stop(bool, std::chrono::milliseconds) override { return true; }
  bool close() override { return true; }
  int64_t room() override { return clock_.now() < roomFrom_ ? 0 : bufferFrames_ - held(); }
  int64_t held() const override {
    switch (plays_) {
      case Plays::atOnce:
        return 0;
      case Plays::never:
        return written_;
      case Plays::itsBufferAtOnce:
        return written_ - std::min(written_, bufferFrames_);
      case Plays::inRealTime:
        break;
    }
    if (written_ == 0 || clock_.now() < playingFrom_) {
      return written_;
    }
    const auto played =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.now() - playingFrom_).count();
    return std::max<int64_t>(written_ - played * rate_ / 1'000'000'000, 0);
  }
  int64_t periodFrames() const override { return periodFrames_; }
  WriteResult write(const int16_t*, int64_t count) override {
    if (written_ == 0) {
      playingFrom_ = std::max(clock_.now(), playingFrom_);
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
  // Plays nothing before `from`.
  void playsFrom(SoundClock::time_point from) { playingFrom_ = from; }
  // What it held right after each write.
  const std::vector<int64_t>& heldAfterWrites() const { return heldAfterWrites_; }

 private:
  SimulatedClock& clock_;
  int rate_;
  int64_t periodFrames_;
  Plays plays_;
  int64_t bufferFrames_;
  SoundClock::time_point roomFrom_{};
  SoundClock::time_point playingFrom_{};
  int64_t written_ = 0;
  std::vector<int64_t> heldAfterWrites_;
};
