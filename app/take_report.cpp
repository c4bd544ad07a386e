/*
 * Builds the lines that tell the user about a take. update reports a fault that stopped writing
 * only the first time it sees one, with the seconds the file holds or lost, and adds a loss line
 * whenever the pacing finds one due. summary gives a closing loss line, or nothing when no block
 * was dropped.
 */
#include "app/take_report.h"

#include <cstdio>

#include "base/stream_format.h"

namespace {

std::string notRecorded(const TakeState& state) {
  return "blocks not recorded " + std::to_string(state.dropped);
}

}  // namespace

std::string TakeReport::update(const TakeState& state, Clock::time_point now) {
  std::string lines;
  if (state.fault[0] != '\0' && !faultTold_) {
    faultTold_ = true;
    // Seconds held, to one decimal: 88200 frames at 44100 frames per second print as 2.0.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  static_cast<double>(state.framesWritten) / kMixRate);
    const std::string held = seconds;
    lines += "Recording stopped: " + std::string(state.fault) +
             (state.fileRemoved ? " (the " + held + " s it held are lost)\n"
                                : " (the file holds the first " + held + " s)\n");
  }
  if (pacing_.due(state.dropped, now)) {
    lines += "Recording lost: the file is written too slowly (" + notRecorded(state) + ")\n";
  }
  return lines;
}

std::optional<std::string> TakeReport::summary(const TakeState& state) {
  if (state.dropped == 0) {
    return std::nullopt;
  }
  return "Recording lost while playing: " + notRecorded(state) + "\n";
}
