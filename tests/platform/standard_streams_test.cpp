#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <vector>

namespace {

// Whether `fd` is open on /dev/null.
bool onDevNull(int fd) {
  struct stat opened {};
  struct stat devNull {};
  return fstat(fd, &opened) == 0 && stat("/dev/null", &devNull) == 0 &&
         opened.st_rdev == devNull.st_rdev && S_ISCHR(opened.st_mode);
}

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

void PrintTo(const ClosedCase& row, std::ostream* os) {
  *os << row.name;
}

const ClosedCase kCases[] = {
    {"Input", {0}}, {"Output", {1}}, {"Error", {2}}, {"OutputAndError", {1, 2}}, {"All", {0, 1, 2}},
};

class StandardStreamsTest : public testing::TestWithParam<ClosedCase> {};

// In a child started with the row's descriptors closed: each closed one is
// /dev/null afterwards, in the right direction, the open ones are left as
// they were, and the next file opened takes a number above 2.
TEST_P(StandardStreamsTest, ClosedOnesOpenOnDevNullAndNothingElseChanges) {
  int keep[2];
  ASSERT_EQ(pipe(keep), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The pipe on every standard descriptor first, so that an open one is
    // known not to be /dev/null.
    for (int fd = 0; fd <= 2; ++fd) {
      dup2(fd == 0 ? keep[0] : keep[1], fd);
    }
    for (const int fd : GetParam().closed) {
      close(fd);
    }
    close(keep[0]);
    close(keep[1]);
    if (!openClosedStandardStreams()) {
      _exit(10);
    }
    for (int fd = 0; fd <= 2; ++fd) {
      bool closed = false;
      for (const int c : GetParam().closed) {
        closed = closed || c == fd;
      }
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || onDevNull(fd) != closed) {
        _exit(20 + fd);
      }
      if (closed && (flags & O_ACCMODE) != (fd == 0 ? O_RDONLY : O_WRONLY)) {
        _exit(30 + fd);
      }
    }
    // A closed standard input reads as the end of input.
    char byte;
    if (onDevNull(0) && read(0, &byte, 1) != 0) {
      _exit(40);
    }
    const int next = open("/dev/null", O_RDONLY);
    _exit(next > 2 ? 0 : 50);
  }
  close(keep[0]);
  close(keep[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardStreamsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClosedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
