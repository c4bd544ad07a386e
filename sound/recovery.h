#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <semaphore>

#include "sound/clock.h"
#include "sound/output_device.h"

// Brings a lost device back. The play thread hands the device over when it
// stops taking sound (deviceLost) and touches it no more; a thread of the
// recovery's own closes it, dropping what it held, and opens the same device
// again every 2 s (sound/retry_schedule.h), never while the stream closed
// before is not gone, until it has played a block's worth on the clock; then
// it hands it back (takeBack). Library calls that wait on a server that is
// gone wait on that thread, never on the play thread or on the user. Asked to
// end, it leaves the device closed, whatever it was doing.
class DeviceRecovery {
 public:
  // Starts the thread; `device` is shared with it.
  explicit DeviceRecovery(std::shared_ptr<OutputDevice> device);
  ~DeviceRecovery() { end(); }
  DeviceRecovery(const DeviceRecovery&) = delete;
  DeviceRecovery& operator=(const DeviceRecovery&) = delete;

  // Play thread: the device stopped taking sound at `at`; `tryAtOnce` for a
  // device closed on purpose (sound/pause.h), opened again at once.
  void deviceLost(SoundClock::time_point at, bool tryAtOnce = false);
  // Play thread: tries since the last loss that did not open the device.
  int failedTries() const { return shared_->failedTries.load(std::memory_order_relaxed); }
  // Play thread: the whole seconds the device was lost, once it plays again;
  // the device is the play thread's again.
  std::optional<int64_t> takeBack(SoundClock::time_point now);

  // Ends the thread, waiting at most `limit`: a try in progress is cut short
  // and what it opened closed. False when the thread has not ended by then
  // (a call into the library has not returned): it is left running and
  // keeps the device.
  bool end(std::chrono::milliseconds limit = kEndLimit);

  // Within the second a user waits on quitting.
  static constexpr std::chrono::milliseconds kEndLimit{700};
  // Long enough for any try to end: each of its library calls returns within
  // a limit but opening a stream, which a sound server answers.
  static constexpr std::chrono::milliseconds kTryLimit{5000};

 private:
  enum : int { kPlaying, kLost, kBack };

  struct Shared {
    std::shared_ptr<OutputDevice> device;
    std::atomic<int> state{kPlaying};
    std::atomic<int64_t> lostAtNanos{0};
    std::atomic<int> ending{0};
    std::atomic<int> tryAtOnce{0};
    std::atomic<int> failedTries{0};
    // Released on each loss and on the end.
    std::counting_semaphore<> wake{0};
  };
  static void retry(const std::shared_ptr<Shared>& shared);
  // Whether the recovery is to end.
  static bool ending(Shared& shared) { return shared.ending.load(std::memory_order_relaxed) != 0; }

  std::shared_ptr<Shared> shared_;
  std::future<void> ended_;
  bool running_ = false;
};
