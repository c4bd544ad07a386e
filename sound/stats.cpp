/*
 * Keeps process-wide counters that the play thread updates and fsoundStats reads as one snapshot.
 * Each loss or comeback stores its reason or seconds first, then bumps its count with release.
 * Readers load the count with acquire before the reason.
 */
#include "sound/stats.h"

#include <atomic>

#include "sound/counters.h"

namespace {

std::atomic<uint64_t> fillCalls{0};
std::atomic<uint64_t> underflows{0};
std::atomic<uint64_t> failedWrites{0};
// Holds only pointers to texts that live as long as the process; "" until the first loss.
std::atomic<const char*> lastLoss{""};
std::atomic<uint64_t> soundBack{0};
std::atomic<int64_t> lastBackAfterSeconds{0};
std::atomic<uint64_t> deviceLosses{0};

}  // namespace

void countFillCall() {
  fillCalls.fetch_add(1, std::memory_order_relaxed);
}
void countUnderflow(const char* reason) {
  lastLoss.store(reason, std::memory_order_relaxed);
  // The release after storing the reason means a reader that acquires this count sees that reason
  // or a later one.
  underflows.fetch_add(1, std::memory_order_release);
}
void countFailedWrite(const char* reason) {
  lastLoss.store(reason, std::memory_order_relaxed);
  failedWrites.fetch_add(1, std::memory_order_release);
}

void countDeviceLost() {
  // Relaxed: ordering comes from the release of the block count that follows this call.
  deviceLosses.fetch_add(1, std::memory_order_relaxed);
}

void countSoundBack(int64_t seconds) {
  lastBackAfterSeconds.store(seconds, std::memory_order_relaxed);
  soundBack.fetch_add(1, std::memory_order_release);
}

SoundStats fsoundStats() {
  // A count read here comes with the reason stored before it, or a later one.
  SoundStats stats{};
  stats.fillCalls = fillCalls.load(std::memory_order_relaxed);
  stats.underflows = underflows.load(std::memory_order_acquire);
  stats.failedWrites = failedWrites.load(std::memory_order_acquire);
  stats.lastLoss = lastLoss.load(std::memory_order_relaxed);
  stats.soundBack = soundBack.load(std::memory_order_acquire);
  stats.lastBackAfterSeconds = lastBackAfterSeconds.load(std::memory_order_relaxed);
  // Counted before the block whose count was read above.
  stats.deviceLosses = deviceLosses.load(std::memory_order_relaxed);
  return stats;
}
