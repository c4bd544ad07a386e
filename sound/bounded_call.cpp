#include "sound/bounded_call.h"

#include <pthread.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "base/asynchronous_signals.h"

bool runWithin(std::chrono::milliseconds limit, std::function<void()> job) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  try {
    const AsynchronousSignalsBlocked fromItsStart;
    std::thread call([job = std::move(job), done] {
      job();
      done->set_value();
    });
    pthread_setname_np(call.native_handle(), "bounded call");
    call.detach();
  } catch (const std::system_error&) {
    return false;
  }
  return ended.wait_for(limit) == std::future_status::ready;
}
