// The library's waits with a deadline: a call that does not return in time
// is left behind and the caller goes on, and the retries of a lost device end
// at once when asked.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

#include "sound/bounded_call.h"
#include "sound/output_device.h"
#include "sound/recovery.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

TEST(RunWithinTest, TellsAJobThatEndedInTime) {
  std::atomic<int> ran{0};
  EXPECT_TRUE(runWithin(milliseconds(10000), [&ran] { ran.store(1); }));
  EXPECT_EQ(ran.load(), 1);
}

TEST(RunWithinTest, LeavesAJobThatDoesNotEndAndGoesOn) {
  auto release = std::make_shared<std::binary_semaphore>(0);
  auto ended = std::make_shared<std::atomic<int>>(0);
  // The job owns what it uses, as a call left inside a library must.
  EXPECT_FALSE(runWithin(milliseconds(20), [release, ended] {
    release->acquire();
    ended->store(1);
  }));
  EXPECT_EQ(ended->load(), 0);
  release->release();
  EXPECT_TRUE(waitUntil([&ended] { return ended->load() == 1; }));
}

TEST(DeviceRecoveryTest, EndsAtOnceBetweenTries) {
  auto device = std::make_shared<OutputDevice>();
  {
    DeviceRecovery recovery(device);
    recovery.deviceLost(SoundClock::now());
    // A device that never opened does not come back.
    EXPECT_EQ(recovery.takeBack(SoundClock::now()), std::nullopt);
    EXPECT_TRUE(recovery.end());
  }
  // The thread has let go of the device.
  EXPECT_TRUE(waitUntil([&device] { return device.use_count() == 1; }));
}

TEST(DeviceRecoveryTest, EndsAtOnceWithNothingLost) {
  auto device = std::make_shared<OutputDevice>();
  {
    DeviceRecovery recovery(device);
    EXPECT_TRUE(recovery.end());
  }
  EXPECT_TRUE(waitUntil([&device] { return device.use_count() == 1; }));
}

}  // namespace
