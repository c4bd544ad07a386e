/*
 * Checks RecordRing<Record>. A full ring refuses a push and counts each refused record. Pops
 * return records in push order, and an empty ring pops nothing. One producer thread and the test's
 * own thread move 20000 records through a 64-record ring, and every record must arrive with its
 * check intact.
 */
#include "midi/record_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

struct Record {
  uint32_t sequence;
  // Holds the bitwise complement of sequence, so a record read half-written fails the check in the
  // threaded test.
  uint32_t check;
};

TEST(RecordRingTest, AFullRingDropsAndCountsWhatDoesNotFit) {
  RecordRing<Record> ring(4);
  ASSERT_TRUE(ring.ready());
  uint32_t pushed = 0;
  // Pushes until the first refusal, so exactly one drop has been counted when the loop ends.
  while (ring.push({pushed, ~pushed})) {
    ++pushed;
  }
  EXPECT_GE(pushed, 4u);
  EXPECT_EQ(ring.dropped(), 1u);
  EXPECT_FALSE(ring.push({99, 99}));
  EXPECT_EQ(ring.dropped(), 2u);
  for (uint32_t i = 0; i < pushed; ++i) {
    const auto record = ring.pop();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sequence, i);
  }
  EXPECT_FALSE(ring.pop());
}

// One producer and one consumer at full speed: every record arrives whole,
// in order, and none is lost but those counted as dropped.
TEST(RecordRingTest, RecordsCrossThreadsWholeAndInOrder) {
  constexpr uint32_t kRecords = 20000;
  RecordRing<Record> ring(64);
  std::thread producer([&ring] {
    for (uint32_t i = 0; i < kRecords; ++i) {
      // A full ring refuses the push and counts it, so the producer yields and retries the same
      // record.
      while (!ring.push({i, ~i})) {
        std::this_thread::yield();
      }
    }
  });
  uint32_t next = 0;
  while (next < kRecords) {
    if (const auto record = ring.pop()) {
      ASSERT_EQ(record->sequence, next);
      ASSERT_EQ(record->check, ~next);
      ++next;
    }
  }
  producer.join();
  EXPECT_FALSE(ring.pop());
}

}  // namespace
