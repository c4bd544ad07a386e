#pragma once

#include <chrono>
#include <functional>
#include <future>

// A library call that can wait for ever on a server that is gone, run on a
// thread of its own and waited for with a deadline. A call that misses it
// runs on, so it owns, or is given for good, all that it uses; a second
// wait waits for the same call and starts none.
class BoundedCall {
 public:
  // Starts `job`.
  explicit BoundedCall(std::function<void()> job);
  // Waits at most `limit` for the call to end; whether it has. A call whose
  // thread could not start never ends.
  bool waitFor(std::chrono::milliseconds limit) const;
  // Waits for the call to end, however long; at once for one that never
  // started.
  void wait() const;

 private:
  std::shared_future<void> ended_;
};

// Runs `job` as a BoundedCall and waits for it at most `limit`; true when it
// ended in time. A job that has not is left running.
bool runWithin(std::chrono::milliseconds limit, std::function<void()> job);
