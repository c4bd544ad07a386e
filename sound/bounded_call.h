#pragma once

#include <chrono>
#include <functional>

// Runs `job` on a thread of its own and waits for it at most `limit`: for
// library calls that can wait for ever on a server that is gone. True when the
// job ended in time. A job that has not is left running, so it must own, or be
// given for good, all that it uses.
bool runWithin(std::chrono::milliseconds limit, std::function<void()> job);
