#pragma once

#include <jack/ringbuffer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

// A ring of fixed-size records handed from one producer thread to one
// consumer thread without a lock, on JACK's lock-free ring: all memory is
// taken at construction; a push copies the record in, or counts it as dropped
// when the ring is full, and never waits, allocates or calls the system.
template <typename Record>
class RecordRing {
  static_assert(std::is_trivially_copyable_v<Record>);

 public:
  explicit RecordRing(size_t records)
      : ring_(jack_ringbuffer_create(records * sizeof(Record) + 1)) {
    if (ring_ != nullptr) {
      // Kept in memory where the limits allow; a ring paged out is slower,
      // not wrong.
      jack_ringbuffer_mlock(ring_);
    }
  }
  ~RecordRing() {
    if (ring_ != nullptr) {
      jack_ringbuffer_free(ring_);
    }
  }
  RecordRing(const RecordRing&) = delete;
  RecordRing& operator=(const RecordRing&) = delete;

  // Whether its memory could be had.
  bool ready() const { return ring_ != nullptr; }

  // Producer: false, and one more dropped, when the record does not fit.
  bool push(const Record& record) {
    if (ring_ == nullptr || jack_ringbuffer_write_space(ring_) < sizeof(Record)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&record), sizeof(Record));
    return true;
  }

  // Consumer: the oldest record, if any. Records go in and out whole, so
  // the ring holds only whole ones.
  std::optional<Record> pop() {
    if (ring_ == nullptr || jack_ringbuffer_read_space(ring_) < sizeof(Record)) {
      return std::nullopt;
    }
    Record record;
    jack_ringbuffer_read(ring_, reinterpret_cast<char*>(&record), sizeof(Record));
    return record;
  }

  // Records that did not fit, from any thread.
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  jack_ringbuffer_t* ring_;
  std::atomic<uint32_t> dropped_{0};
};
