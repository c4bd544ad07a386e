#pragma once

#include <chrono>
#include <cstdint>

// The kernel's id of the calling thread. Async-signal-safe: a callback that
// runs as a signal handler may take it.
int32_t callingThreadId();

// Waits up to `limit` for the thread of this process whose kernel id is `id`
// to end; true once it has ended, or at once when `id` is 0.
bool waitForThreadEnd(int32_t id, std::chrono::milliseconds limit);
