#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/loss_pacing.h"
#include "sound/stats.h"

// Tells the user when sound is lost (blocks the device refused, or underflows
// of a device that ran out of frames): one line the first time, with the
// sound library's words for it, then at most one line every 10 s while it
// goes on, but none while a lost device is away (its loss is one, told once),
// one line when a lost device plays again ("Sound back after N s"), and a
// summary when the program ends. A device lost is told at once even within
// 10 s of a line of underflows; a device that comes and goes is told of at
// most every 10 s.
class LostSoundReport {
 public:
  using Clock = LossPacing::Clock;

  // The line to print for the counts as they are at `now`, if one is due.
  std::optional<std::string> update(const SoundStats& stats, Clock::time_point now);
  // The line to print at the end, if any sound was lost.
  static std::optional<std::string> summary(const SoundStats& stats);

 private:
  LossPacing pacing_;
  // The lines of devices lost, counted in device losses.
  LossPacing devicePacing_;
  uint64_t reportedBack_ = 0;
  // The device losses counted when the last loss line was printed.
  uint64_t toldDeviceLosses_ = 0;
};

// The program's report: prints on the console what is due. Main thread only.
void reportLostSound();
void reportLostSoundSummary();
