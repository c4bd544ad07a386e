#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

// When a MIDI change prints the status report: a note or a program change at
// the next chance; a controller too when the last report is kInterval old,
// and otherwise once it is, with the values as they are then, so that a knob
// turned prints at most every kInterval.
class ReportPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::milliseconds(100);

  // A change came at `now`; `paced` for a controller.
  void changed(bool paced, Clock::time_point now) {
    const Clock::time_point at = paced && last_ ? std::max(now, *last_ + kInterval) : now;
    due_ = due_ ? std::min(*due_, at) : at;
  }

  // Whether the report is due at `now`; when it is, it counts as printed.
  bool due(Clock::time_point now) {
    if (!due_ || now < *due_) {
      return false;
    }
    due_.reset();
    last_ = now;
    return true;
  }

  // How long until a report is due, if one waits.
  std::optional<Clock::duration> waitFor(Clock::time_point now) const {
    if (!due_) {
      return std::nullopt;
    }
    return std::max(Clock::duration::zero(), *due_ - now);
  }

 private:
  std::optional<Clock::time_point> due_;
  std::optional<Clock::time_point> last_;
};
