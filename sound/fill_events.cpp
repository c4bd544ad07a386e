#include "sound/fill_events.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

int eventFd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

}  // namespace

int fsoundFillEventFd() {
  return eventFd();
}

void fsoundTakeFillEvents() {
  const int fd = eventFd();
  uint64_t count = 0;
  if (fd >= 0) {
    // One read empties the counter; an empty one fails with EAGAIN.
    [[maybe_unused]] const ssize_t taken = read(fd, &count, sizeof count);
  }
}

void signalFillEvent() {
  const int fd = eventFd();
  const uint64_t one = 1;
  if (fd >= 0) {
    // Fails only when the counter is about to overflow, which still leaves it
    // readable.
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
}
