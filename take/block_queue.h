#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// A ring of fixed-size blocks handed from one producer thread to one consumer
// thread without a lock: all memory is taken at construction, a push copies
// into a free slot or, when none is free, counts the block as dropped and
// returns at once; it never waits.
class BlockQueue {
 public:
  BlockQueue(size_t blockBytes, size_t blocks)
      : blockBytes_(blockBytes),
        slots_(static_cast<uint32_t>(blocks + 1)),  // one slot stays free to tell full from empty
        storage_(blockBytes * slots_),
        sizes_(slots_) {}
  BlockQueue(const BlockQueue&) = delete;
  BlockQueue& operator=(const BlockQueue&) = delete;

  // Producer: copies up to blockBytes of `bytes` into the next slot; false
  // (and one more dropped block) when the ring is full.
  bool push(std::span<const std::byte> bytes) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    const uint32_t next = advance(head);
    if (next == tail_.load(std::memory_order_acquire)) {
      dropped_.store(dropped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return false;
    }
    const size_t size = bytes.size() < blockBytes_ ? bytes.size() : blockBytes_;
    std::memcpy(storage_.data() + head * blockBytes_, bytes.data(), size);
    sizes_[head] = size;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest block, empty when there is none. It stays valid
  // until pop().
  std::span<const std::byte> front() const {
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) {
      return {};
    }
    return {storage_.data() + tail * blockBytes_, sizes_[tail]};
  }

  // Consumer: frees the oldest block's slot. Only after a non-empty front().
  void pop() {
    tail_.store(advance(tail_.load(std::memory_order_relaxed)), std::memory_order_release);
  }

  // Blocks that did not fit, from any thread.
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

  size_t capacity() const { return slots_ - 1; }

 private:
  uint32_t advance(uint32_t slot) const { return slot + 1 == slots_ ? 0 : slot + 1; }

  const size_t blockBytes_;
  const uint32_t slots_;
  std::vector<std::byte> storage_;
  std::vector<size_t> sizes_;
  std::atomic<uint32_t> head_{0};  // next slot the producer fills
  std::atomic<uint32_t> tail_{0};  // oldest slot the consumer has not freed
  std::atomic<uint32_t> dropped_{0};
};
