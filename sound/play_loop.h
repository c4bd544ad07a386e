#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "sound/block_schedule.h"
#include "sound/clock.h"
#include "sound/output.h"
#include "sound/play_clock.h"

// The play thread's loop on an output: sleeps until a block is due
// (BlockSchedule), fills it, writes it as the output makes room (writeBlock),
// and counts what was lost (sound/counters.h), with the time and the sleeps of
// a PlayClock: the steady clock for a stream, a simulated one in tests.
class PlayLoop {
 public:
  enum class Ending { stopped, lost };

  // `fill` fills `block`, stereo frames at `rate`, and says whether the
  // stream goes on.
  PlayLoop(std::span<const int16_t> block, int rate, std::function<bool()> fill, PlayClock& clock);

  // Fills and plays blocks on `output` while it takes them: `lost` once it
  // fails or takes nothing for a block's time past the moment what it held
  // has played (the block is lost; lossText() says why), `stopped` when the
  // fill ends the stream or the clock's sleep is cut short.
  Ending play(StreamOutput& output);

  // Why the output was lost: a text that lives as long as the process.
  const char* lossText() const { return lossText_; }
  // Whether the last fill ended the stream.
  bool fillEnded() const { return fillEnded_; }
  // The margin of the last play() (sound/fill_margin.h).
  SoundClock::duration margin() const { return schedule_ ? schedule_->margin() : kMarginFloor; }

  // The least the output must still hold when a fill sets out. A key waits
  // for the next fill (half a block, 93 ms, on average) and then for this, so
  // each 10 ms here adds 10 ms to its way to the ear. It covers a fill (2 to
  // 5 ms) and a wake-up some 15 ms late; FillMargin widens it after a slower
  // fill.
  static constexpr SoundClock::duration kMarginFloor = std::chrono::milliseconds(20);
  // How long an output that has not yet taken a frame may keep the first
  // blocks waiting: a sound server starts a stream when it gets to it, which
  // on a busy machine takes longer than a block. From its first frame on, an
  // output has a block's time.
  static constexpr SoundClock::duration kStartPatience = std::chrono::seconds(2);

 private:
  std::span<const int16_t> block_;
  int rate_;
  std::function<bool()> fill_;
  PlayClock& clock_;
  std::optional<BlockSchedule> schedule_;
  const char* lossText_ = "";
  bool fillEnded_ = false;
};
