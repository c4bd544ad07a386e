#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

// A descriptor that becomes readable when another thread signals it, for a
// thread that waits in poll() on other descriptors as well. Signalling is one
// system call and never blocks; taking empties it.
class WakeEvent {
 public:
  WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~WakeEvent() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // -1 when the system could not make one: then nothing signals, and the
  // waiter must wake on its own.
  int fd() const { return fd_; }

  void signal() const {
    const uint64_t one = 1;
    if (fd_ >= 0) {
      // Fails only when the counter is about to overflow, which still leaves
      // it readable.
      [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
    }
  }

  // Takes every signal so far, so that a wait sleeps until the next one.
  void take() const {
    uint64_t count = 0;
    if (fd_ >= 0) {
      // One read empties the counter; an empty one fails with EAGAIN.
      [[maybe_unused]] const ssize_t taken = read(fd_, &count, sizeof count);
    }
  }

 private:
  const int fd_;
};
