#include "support/pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/pseudo_terminal.h"

Pipe::Pipe() {
  EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0);
}

Pipe::~Pipe() {
  closeReadEnd();
  closeWriteEnd();
}

void Pipe::closeReadEnd() {
  closeEnd(0);
}

void Pipe::closeWriteEnd() {
  closeEnd(1);
}

void Pipe::closeEnd(int end) {
  if (ends_[end] >= 0) {
    close(ends_[end]);
    ends_[end] = -1;
  }
}

bool Pipe::waitFor(const std::string& text) {
  char buffer[4096];
  while (read_.find(text) == std::string::npos) {
    if (!readable(ends_[0], kPatienceMs)) {
      return false;
    }
    const ssize_t count = read(ends_[0], buffer, sizeof buffer);
    if (count <= 0) {
      return false;
    }
    read_.append(buffer, count);
  }
  return true;
}
