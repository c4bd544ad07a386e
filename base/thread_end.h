#pragma once

#include <chrono>
#include <cstdint>

// The kernel's id of the calling thread. Async-signal-safe: a callback that
// runs as a signal handler may take it.
int32_t callingThreadId();

// Waits up to `limit` for the thread of this process whose kernel id is `id`
// to end; true once it has ended, or at once when `id` is 0. A JACK client
// whose server went away closes only once libjack's thread that told of it
// has ended: libjack's close cancels that thread, and one cancelled while it
// holds the library's lock leaves the lock held for good, so that no client
// of the process opens again.
bool waitForThreadEnd(int32_t id, std::chrono::milliseconds limit);
