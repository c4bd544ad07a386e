/*
 * Runs a job on a detached thread that keeps the job and its promise alive by itself, so a caller
 * may stop waiting and move on.
 */
#include "sound/bounded_call.h"

#include <pthread.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "base/asynchronous_signals.h"

BoundedCall::BoundedCall(std::function<void()> job) {
  auto done = std::make_shared<std::promise<void>>();
  ended_ = done->get_future().share();
  try {
    // A new thread inherits the creating thread's signal mask, so it is created while this guard
    // is in scope.
    const AsynchronousSignalsBlocked fromItsStart;
    std::thread call([job = std::move(job), done] {
      job();
      done->set_value();
    });
    pthread_setname_np(call.native_handle(), "bounded call");
    call.detach();
  } catch (const std::system_error&) {
    // Never started: the promise goes unkept, and the call never ends.
    ended_ = std::shared_future<void>();
  }
}

bool BoundedCall::waitFor(std::chrono::milliseconds limit) const {
  // An invalid future, left by a thread that never started, reads as not ended.
  return ended_.valid() && ended_.wait_for(limit) == std::future_status::ready;
}

void BoundedCall::wait() const {
  if (ended_.valid()) {
    ended_.wait();
  }
}

bool runWithin(std::chrono::milliseconds limit, std::function<void()> job) {
  return BoundedCall(std::move(job)).waitFor(limit);
}
