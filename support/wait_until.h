#pragma once

#include <chrono>
#include <thread>

// Polls `done` every millisecond until it holds; false when it has not within
// `patience`. For what a busy machine may delay but never prevent.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
