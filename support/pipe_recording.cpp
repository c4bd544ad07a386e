/*
 * Runs a recorder as a child process and, on a thread of its own, reads the child's output pipe
 * into 16-bit samples, noting the steady-clock time of each read; the accessors copy that state
 * under the mutex.
 */
#include "support/pipe_recording.h"

#include <unistd.h>

#include <cstring>

#include "base/stream_format.h"

PipeRecording::PipeRecording(const std::vector<std::string>& command,
                             const std::vector<std::string>& environment,
                             const std::string& logPath)
    : recorder_(std::make_unique<ChildProcess>(command, environment, logPath, true)),
      reader_([this] { read(); }) {}

PipeRecording::~PipeRecording() {
  recorder_->end();  // its end of the pipe closes: the reader sees the end
  // Joined only after end(), since the thread blocks in a read until the pipe closes.
  reader_.join();
}

void PipeRecording::read() {
  std::vector<char> pending;
  char chunk[4096];
  const int fd = recorder_->output();
  for (;;) {
    const ssize_t got = fd < 0 ? -1 : ::read(fd, chunk, sizeof chunk);
    if (got <= 0) {
      return;
    }
    // Taken before the lock, so that waiting for it does not make the read look later.
    const Clock::time_point now = Clock::now();
    pending.insert(pending.end(), chunk, chunk + got);
    // Only whole frames are moved into samples_; a partial frame waits in pending for the next
    // read.
    const size_t whole = pending.size() / kBytesPerFrame * kBytesPerFrame;
    std::lock_guard lock(mutex_);
    const size_t at = samples_.size();
    samples_.resize(at + whole / 2);
    std::memcpy(samples_.data() + at, pending.data(), whole);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
    const auto recorded = std::chrono::nanoseconds(
        static_cast<int64_t>(samples_.size() / kChannels) * 1'000'000'000 / kMixRate);
    origin_ = std::min(origin_, now - std::chrono::duration_cast<Clock::duration>(recorded));
  }
}

std::vector<int16_t> PipeRecording::samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

int64_t PipeRecording::frames() const {
  std::lock_guard lock(mutex_);
  return static_cast<int64_t>(samples_.size() / 2);
}

PipeRecording::Clock::time_point PipeRecording::origin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}
