/*
 * Tests BlockQueue, a queue of fixed-size slots. push copies a block into a free slot, or refuses
 * it and adds one to dropped(). front shows the oldest queued block and is empty when none is
 * queued, and pop releases it. The last test runs a producer thread against the consumer loop to
 * check that blocks pass whole and in order between threads.
 */
#include "take/block_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

namespace {

// Fills the block with the low byte of number, then overwrites its first four bytes with number
// itself. numberOf can then recover the number, and the last byte shows whether the tail came
// through. bytes must be at least 4.
std::vector<std::byte> blockOf(uint32_t number, size_t bytes) {
  std::vector<std::byte> block(bytes, std::byte{static_cast<uint8_t>(number)});
  std::memcpy(block.data(), &number, sizeof number);
  return block;
}

uint32_t numberOf(std::span<const std::byte> block) {
  uint32_t number;
  std::memcpy(&number, block.data(), sizeof number);
  return number;
}

TEST(BlockQueueTest, GivesBlocksWholeInTheOrderPushed) {
  // Three slots of 64 bytes are exactly enough for the three pushes, so nothing is dropped.
  BlockQueue queue(64, 3);
  EXPECT_TRUE(queue.front().empty());
  for (uint32_t number = 1; number <= 3; ++number) {
    EXPECT_TRUE(queue.push(blockOf(number, 64)));
  }
  for (uint32_t number = 1; number <= 3; ++number) {
    const std::span<const std::byte> block = queue.front();
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(numberOf(block), number);
    EXPECT_EQ(block[63], std::byte{static_cast<uint8_t>(number)});
    queue.pop();
  }
  EXPECT_TRUE(queue.front().empty());
  EXPECT_EQ(queue.dropped(), 0u);
}

TEST(BlockQueueTest, KeepsAShorterBlockShortAndCutsALongerOneToTheSlot) {
  BlockQueue queue(64, 2);
  EXPECT_TRUE(queue.push(blockOf(1, 16)));
  // Block 1 keeps its 16 bytes. Block 2 has 100 bytes and is cut to the 64-byte slot size.
  EXPECT_TRUE(queue.push(blockOf(2, 100)));
  EXPECT_EQ(queue.front().size(), 16u);
  queue.pop();
  EXPECT_EQ(queue.front().size(), 64u);
}

TEST(BlockQueueTest, DropsAndCountsWhatDoesNotFitWithoutTouchingWhatIsQueued) {
  BlockQueue queue(64, 2);
  EXPECT_TRUE(queue.push(blockOf(1, 64)));
  EXPECT_TRUE(queue.push(blockOf(2, 64)));
  // Both slots are full, so blocks 3 and 4 are refused and counted. Once pop frees a slot, block 5
  // goes in behind block 2.
  EXPECT_FALSE(queue.push(blockOf(3, 64)));
  EXPECT_FALSE(queue.push(blockOf(4, 64)));
  EXPECT_EQ(queue.dropped(), 2u);
  EXPECT_EQ(numberOf(queue.front()), 1u);
  queue.pop();
  EXPECT_TRUE(queue.push(blockOf(5, 64)));
  EXPECT_EQ(numberOf(queue.front()), 2u);
  queue.pop();
  EXPECT_EQ(numberOf(queue.front()), 5u);
  EXPECT_EQ(queue.dropped(), 2u);
}

// A producer and a consumer at full speed: each block comes out whole, in
// order, or is counted as dropped; none is lost or made up.
TEST(BlockQueueThreadsTest, EveryBlockComesOutWholeInOrderOrIsCounted) {
  constexpr uint32_t kBlocks = 200000;
  constexpr size_t kBytes = 256;
  // Four slots against 200000 pushes make drops likely, so the checks only ask that each received
  // block is whole and numbered higher than the one before.
  BlockQueue queue(kBytes, 4);
  std::thread producer([&] {
    for (uint32_t number = 1; number <= kBlocks; ++number) {
      queue.push(blockOf(number, kBytes));
    }
  });
  uint32_t received = 0;
  uint32_t last = 0;
  bool whole = true;
  bool inOrder = true;
  // Stops once the last block has been seen or every block is accounted for as received or
  // dropped. The producer may still be pushing at that point.
  while (last < kBlocks && received + queue.dropped() < kBlocks) {
    const std::span<const std::byte> block = queue.front();
    if (block.empty()) {
      std::this_thread::yield();
      continue;
    }
    const uint32_t number = numberOf(block);
    whole = whole && block.size() == kBytes &&
            block[kBytes - 1] == std::byte{static_cast<uint8_t>(number)};
    inOrder = inOrder && number > last;
    last = number;
    ++received;
    queue.pop();
  }
  producer.join();
  // After join nothing more arrives, so whatever is still queued is drained and counted here.
  for (std::span<const std::byte> block = queue.front(); !block.empty(); block = queue.front()) {
    inOrder = inOrder && numberOf(block) > last;
    last = numberOf(block);
    ++received;
    queue.pop();
  }
  EXPECT_TRUE(whole);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received + queue.dropped(), kBlocks);
  // At least one block must get through, so dropping everything cannot pass the test.
  EXPECT_GT(received, 0u);
}

}  // namespace
