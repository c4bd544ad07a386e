#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/loss_pacing.h"

// What the take's writer has done so far.
struct TakeState {
  uint32_t dropped;        // blocks not recorded: the writer was behind
  uint32_t framesWritten;  // frames in the file
  const char* fault;       // why writing stopped; "" while it goes on
  bool fileRemoved;        // the fault is the file removed, with what it held
};

// Tells the user what befalls the take: blocks not recorded, as lost sound is
// told (the first at once, then at most one line every 10 s, and a summary at
// the end), and once, the moment it comes, a fault that stopped the writing
// with what the file holds, or for a file removed, what went with it.
class TakeReport {
 public:
  using Clock = LossPacing::Clock;

  // The lines to print for the state at `now` ("" when none is due).
  std::string update(const TakeState& state, Clock::time_point now);
  // The line to print at the end, if blocks were not recorded.
  static std::optional<std::string> summary(const TakeState& state);

 private:
  LossPacing pacing_;
  bool faultTold_ = false;
};
