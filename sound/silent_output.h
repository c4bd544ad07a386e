#pragma once

#include <limits>

#include "sound/output.h"

// The output without a device: it takes every block at once, holds nothing
// and never fails, so a stream on it still runs in real time.
class SilentOutput : public StreamOutput {
 public:
  bool start() override { return true; }
  bool stop(bool, std::chrono::milliseconds) override { return true; }
  bool close() override { return true; }
  int64_t room() override { return std::numeric_limits<int64_t>::max(); }
  int64_t held() const override { return 0; }
  int64_t periodFrames() const override { return 0; }
  WriteResult write(const int16_t*, int64_t) override { return WriteResult::played; }
  const char* failure() const override { return ""; }
};
