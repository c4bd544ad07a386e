#include "sound/real_time_priority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

struct Scheduling {
  int policy = -1;
  int priority = -1;
};

Scheduling ofThisThread() {
  Scheduling scheduling;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &scheduling.policy, &param);
  scheduling.priority = param.sched_priority;
  return scheduling;
}

// Asked on a thread of its own, so that the test's thread stays as it is.
bool systemGrantsRealTime() {
  bool granted = false;
  std::thread([&granted] {
    sched_param param{};
    param.sched_priority = kPlayThreadPriority;
    granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  }).join();
  return granted;
}

// A thread started while the priority is raised, as a sound device starts its
// own: it must run at the play thread's priority, and its starter must get
// its own back afterwards. Where the system refuses real-time priority,
// nothing changes at all.
TEST(RealTimeWhileTest, ThreadsStartedMeanwhileKeepItAndTheStarterGetsItsOwnBack) {
  const Scheduling before = ofThisThread();
  Scheduling during;
  Scheduling started;
  {
    const RealTimeWhile raised;
    during = ofThisThread();
    std::thread([&started] { started = ofThisThread(); }).join();
  }
  if (systemGrantsRealTime()) {
    EXPECT_EQ(during.policy, SCHED_FIFO);
    EXPECT_EQ(during.priority, kPlayThreadPriority);
  } else {
    EXPECT_EQ(during.policy, before.policy);
    EXPECT_EQ(during.priority, before.priority);
  }
  EXPECT_EQ(started.policy, during.policy);
  EXPECT_EQ(started.priority, during.priority);
  const Scheduling after = ofThisThread();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.priority, before.priority);
}

}  // namespace
