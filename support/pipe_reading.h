#pragma once

#include <unistd.h>

#include <chrono>
#include <string>

#include "support/pseudo_terminal.h"

// Reading a program's output from a pipe, within a time limit for the whole
// wait: a program that goes on printing something else cannot hold the test.

// Reads `fd` into `got` until it holds `text`; false when that has not come
// within `timeoutMs`, or the pipe ended first.
inline bool readUntil(int fd, std::string& got, const std::string& text,
                      int timeoutMs = kPatienceMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readable(fd, static_cast<int>(left.count()))) {
      return false;
    }
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      return false;
    }
    got.append(buffer, static_cast<size_t>(count));
  }
  return true;
}

// Reads `fd` into `got` to its end; false when it has not ended within
// `timeoutMs`.
inline bool readToEnd(int fd, std::string& got, int timeoutMs = kPatienceMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readable(fd, static_cast<int>(left.count()))) {
      return false;
    }
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      return count == 0;
    }
    got.append(buffer, static_cast<size_t>(count));
  }
}
