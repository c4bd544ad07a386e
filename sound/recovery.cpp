/*
 * A detached thread shares one Shared block with its owner. The play thread posts a loss by
 * storing its time and flags, then state kLost with release, then waking the semaphore. The thread
 * closes the device and reopens it on the retry grid until it succeeds, then stores kBack.
 * takeBack sees kBack, turns it to kPlaying and hands the device back to the play thread. end sets
 * ending, wakes the thread and waits on a future.
 */
#include "sound/recovery.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "base/asynchronous_signals.h"
#include "sound/fsound.h"
#include "sound/retry_schedule.h"

namespace {

// The loss time crosses threads as an atomic count of nanoseconds; these two functions convert it
// both ways.
int64_t nanosOf(SoundClock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

SoundClock::time_point timeOf(int64_t nanos) {
  return SoundClock::time_point(
      std::chrono::duration_cast<SoundClock::duration>(std::chrono::nanoseconds(nanos)));
}

}  // namespace

DeviceRecovery::DeviceRecovery(std::shared_ptr<OutputDevice> device)
    : shared_(std::make_shared<Shared>()) {
  shared_->device = std::move(device);
  // The promise is fulfilled only after the thread has dropped its Shared pointer. A ready future
  // therefore means the thread no longer holds the device.
  auto ended = std::make_shared<std::promise<void>>();
  ended_ = ended->get_future();
  try {
    // Signals stay blocked while the thread is created, so it starts with them blocked.
    const AsynchronousSignalsBlocked fromItsStart;
    std::thread recovery([shared = shared_, ended]() mutable {
      retry(shared);
      // The device is let go of before the end is told.
      shared.reset();
      ended->set_value();
    });
    pthread_setname_np(recovery.native_handle(), "recovery");
    // Detached, so end waits on the future with a limit rather than on a join that could wait for
    // ever.
    recovery.detach();
    // Set only when the thread exists; otherwise end returns true at once.
    running_ = true;
  } catch (const std::system_error&) {
    // No recovery: a lost device stays lost.
  }
}

void DeviceRecovery::deviceLost(SoundClock::time_point at, bool tryAtOnce) {
  shared_->lostAtNanos.store(nanosOf(at), std::memory_order_relaxed);
  shared_->tryAtOnce.store(tryAtOnce ? 1 : 0, std::memory_order_relaxed);
  shared_->failedTries.store(0, std::memory_order_relaxed);
  // Stored with release after the other fields, so the thread's acquire load of kLost also sees
  // this loss's time, flag and zeroed try count.
  shared_->state.store(kLost, std::memory_order_release);
  shared_->wake.release();
}

std::optional<int64_t> DeviceRecovery::takeBack(SoundClock::time_point now) {
  // The acquire pairs with the thread's release of kBack, so the reopened device's state is
  // visible here.
  if (shared_->state.load(std::memory_order_acquire) != kBack) {
    return std::nullopt;
  }
  // Back to kPlaying, so a second call returns nothing until the next loss comes back.
  shared_->state.store(kPlaying, std::memory_order_relaxed);
  return wholeSeconds(timeOf(shared_->lostAtNanos.load(std::memory_order_relaxed)), now);
}

bool DeviceRecovery::end(std::chrono::milliseconds limit) {
  if (!running_) {
    return true;
  }
  running_ = false;
  // The release wakes the thread both when it waits for a loss and when it sleeps in a retry.
  shared_->ending.store(1, std::memory_order_relaxed);
  shared_->wake.release();
  return ended_.wait_for(limit) == std::future_status::ready;
}

namespace {

// The steady clock, with sleeps that the recovery's end cuts short.
class RecoveryClock : public PlayClock {
 public:
  RecoveryClock(std::counting_semaphore<>& wake, std::atomic<int>& ending)
      : wake_(wake), ending_(ending) {}

  SoundClock::time_point now() override { return SoundClock::now(); }
  bool sleepUntil(SoundClock::time_point deadline) override {
    if (wake_.try_acquire_until(deadline)) {
      // Only the end wakes the thread during a try; it stays awake.
      wake_.release();
    }
    // The sleep fails once the end is asked for, whether it woke early or at its deadline.
    return ending_.load(std::memory_order_relaxed) == 0;
  }

 private:
  std::counting_semaphore<>& wake_;
  std::atomic<int>& ending_;
};

}  // namespace

void DeviceRecovery::retry(const std::shared_ptr<Shared>& shared) {
  RecoveryClock clock(shared->wake, shared->ending);
  for (;;) {
    // Waits for a loss or for the end.
    shared->wake.acquire();
    if (ending(*shared)) {
      return;
    }
    // A wake with no loss pending waits again.
    if (shared->state.load(std::memory_order_acquire) != kLost) {
      continue;
    }
    const SoundClock::time_point lostAt =
        timeOf(shared->lostAtNanos.load(std::memory_order_relaxed));
    // The stream closes here, not on the play thread: closing may wait on a
    // server that is gone. What it holds is dropped, never played late.
    shared->device->close();
    // Only the first pass may skip the sleep, and only when the loss asked for an immediate try.
    // For example, a device lost at 0 s whose try fails at 2.7 s is tried next at 4 s.
    for (bool atOnce = shared->tryAtOnce.load(std::memory_order_relaxed) != 0;; atOnce = false) {
      if (!atOnce && !clock.sleepUntil(nextRetry(lostAt, SoundClock::now()))) {
        shared->device->close();
        return;
      }
      // The clock is passed in so the reopen's own sleeps are also cut short by the end.
      const int error = shared->device->reopen(clock);
      if (ending(*shared)) {
        shared->device->close();
        return;
      }
      if (error == FMOD_ERR_NONE) {
        // Released, so the play thread's acquire in takeBack sees the device as reopened.
        shared->state.store(kBack, std::memory_order_release);
        break;
      }
      // The play thread reads this count to tell a failed reopen after a pause from a plain
      // resume.
      shared->failedTries.fetch_add(1, std::memory_order_relaxed);
    }
  }
}
