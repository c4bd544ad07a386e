#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// When to tell the user of losses that may go on: the first at once, then at
// most once every 10 s while the count grows.
class LossPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a line is due for `losses`, a total that only grows, at `now`;
  // when it is, the total counts as told.
  bool due(uint64_t losses, Clock::time_point now) {
    if (losses == told_ || (lastLine_ && now - *lastLine_ < kQuietTime)) {
      return false;
    }
    told_ = losses;
    lastLine_ = now;
    return true;
  }

  // Counts `losses` as told without a line of their own.
  void markTold(uint64_t losses) { told_ = losses; }
  // Counts `losses` as told by a line at `now`, due or not.
  void tell(uint64_t losses, Clock::time_point now) {
    told_ = losses;
    lastLine_ = now;
  }

 private:
  static constexpr auto kQuietTime = std::chrono::seconds(10);

  uint64_t told_ = 0;
  std::optional<Clock::time_point> lastLine_;
};
