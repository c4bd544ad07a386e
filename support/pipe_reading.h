#pragma once

#include <unistd.h>

#include <chrono>
#include <string>

#include "support/pseudo_terminal.h"

// Reading a program's output from a pipe, within a time limit for the whole
// wait: a program that goes on printing something else cannot hold the test.

// How a read of a pipe ended.
enum class ReadEnd { done, pipeEnded, timedOut };

// Reads `fd` into `got` until `done(got)` holds (asked first), the pipe ends,
// or `timeoutMs` has passed.
template <typename Done>
ReadEnd readWhileNot(int fd, std::string& got, int timeoutMs, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  while (!done(got)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readable(fd, static_cast<int>(left.count()))) {
      return ReadEnd::timedOut;
    }
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      return count == 0 ? ReadEnd::pipeEnded : ReadEnd::timedOut;
    }
    got.append(buffer, static_cast<size_t>(count));
  }
  return ReadEnd::done;
}

// Reads `fd` into `got` until it holds `text`; false when that has not come
// within `timeoutMs`, or the pipe ended first.
inline bool readUntil(int fd, std::string& got, const std::string& text,
                      int timeoutMs = kPatienceMs) {
  return readWhileNot(fd, got, timeoutMs, [&](const std::string& read) {
           return read.find(text) != std::string::npos;
         }) == ReadEnd::done;
}

// Reads `fd` into `got` until it holds `text`, for as long as something comes
// within every `idleMs`: a reader taking in what a slow build writes at
// length. False when nothing comes for `idleMs`, or the pipe ended first.
inline bool readUntilWhileFlowing(int fd, std::string& got, const std::string& text,
                                  int idleMs = kPatienceMs) {
  for (;;) {
    const size_t before = got.size();
    const ReadEnd end = readWhileNot(fd, got, idleMs,
                                     [&](const std::string& read) { return read.size() > before; });
    if (got.find(text) != std::string::npos) {
      return true;
    }
    if (end != ReadEnd::done) {
      return false;
    }
  }
}

// Reads `fd` into `got` to its end; false when it has not ended within
// `timeoutMs`.
inline bool readToEnd(int fd, std::string& got, int timeoutMs = kPatienceMs) {
  return readWhileNot(fd, got, timeoutMs, [](const std::string&) { return false; }) ==
         ReadEnd::pipeEnded;
}
