#include "base/thread_end.h"

#include <unistd.h>

#include <string>
#include <thread>

namespace {

// The wait between two looks.
constexpr std::chrono::milliseconds kPoll{2};

}  // namespace

int32_t callingThreadId() {
  return static_cast<int32_t>(gettid());
}

bool waitForThreadEnd(int32_t id, std::chrono::milliseconds limit) {
  if (id == 0) {
    return true;
  }
  // A thread that ends leaves its process's task list at once, joined or not.
  const std::string task = "/proc/self/task/" + std::to_string(id);
  const auto giveUpAt = std::chrono::steady_clock::now() + limit;
  while (access(task.c_str(), F_OK) == 0) {
    if (std::chrono::steady_clock::now() >= giveUpAt) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}
