#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

// A recorder program that writes 16-bit stereo frames at 44100 Hz to its
// standard output (parec, say), read as it goes. Each read notes when it came,
// so that a frame's time on the steady clock can be told.
class PipeRecording {
 public:
  using Clock = std::chrono::steady_clock;

  PipeRecording(const std::vector<std::string>& command,
                const std::vector<std::string>& environment, const std::string& logPath);
  ~PipeRecording();
  PipeRecording(const PipeRecording&) = delete;
  PipeRecording& operator=(const PipeRecording&) = delete;

  // Left and right samples of every frame so far.
  std::vector<int16_t> samples() const;
  int64_t frames() const;
  // When frame 0 was recorded, at the latest: the earliest of each read's time
  // less the frames read by then. A read that comes late does not move it.
  Clock::time_point origin() const;

 private:
  void read();

  std::unique_ptr<ChildProcess> recorder_;
  mutable std::mutex mutex_;
  std::vector<int16_t> samples_;
  Clock::time_point origin_ = Clock::time_point::max();
  std::thread reader_;
};
