/*
 * Tests waitForThreadEnd on ids from callingThreadId: an ended thread counts as ended before and
 * after join, a running thread or the caller gives false once the limit passes, and id 0 gives
 * true at once.
 */
#include "base/thread_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using std::chrono::milliseconds;

TEST(ThreadEndTest, AThreadThatEndsIsSeenToEndJoinedOrNot) {
  std::promise<int32_t> id;
  std::future<int32_t> told = id.get_future();
  std::thread thread([&id] { id.set_value(callingThreadId()); });
  const int32_t ended = told.get();
  // The thread has given its id but is not yet joined, so the wait must see its end on its own.
  EXPECT_TRUE(waitForThreadEnd(ended, milliseconds(10000)));
  thread.join();
  EXPECT_TRUE(waitForThreadEnd(ended, milliseconds(0)));
}

TEST(ThreadEndTest, AThreadThatRunsOnIsWaitedForUpToTheLimit) {
  std::atomic<int32_t> id{0};
  std::atomic<int32_t> release{0};
  std::thread thread([&] {
    id.store(callingThreadId());
    while (release.load() == 0) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  });
  // Waits until the thread has stored its id, so the wait below is given a real one.
  while (id.load() == 0) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_FALSE(waitForThreadEnd(id.load(), milliseconds(20)));
  EXPECT_FALSE(waitForThreadEnd(callingThreadId(), milliseconds(0))) << "the caller runs";
  release.store(1);
  thread.join();
}

TEST(ThreadEndTest, NoThreadIsNoWait) {
  EXPECT_TRUE(waitForThreadEnd(0, milliseconds(0)));
}

}  // namespace
