#include "console/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "support/child_process.h"
#include "support/pipe.h"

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
  // The pipe on every standard descriptor first, so that an open one is known
  // not to be /dev/null.
  Pipe keep;
  ChildSetup setup;
  setup.input = keep.readEnd();
  setup.output = keep.writeEnd();
  setup.error = keep.writeEnd();
  setup.closedStreams = GetParam().closed;
  setup.closeOthers = true;
  ChildProcess child(setup, [] {
    if (!openClosedStandardStreams()) {
      return 10;
    }
    for (int fd = 0; fd <= 2; ++fd) {
      const std::vector<int>& closedOnes = GetParam().closed;
      const bool closed = std::find(closedOnes.begin(), closedOnes.end(), fd) != closedOnes.end();
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || onDevNull(fd) != closed) {
        return 20 + fd;
      }
      if (closed && (flags & O_ACCMODE) != (fd == 0 ? O_RDONLY : O_WRONLY)) {
        return 30 + fd;
      }
    }
    // A closed standard input reads as the end of input.
    char byte;
    if (onDevNull(0) && read(0, &byte, 1) != 0) {
      return 40;
    }
    const int next = open("/dev/null", O_RDONLY);
    return next > 2 ? 0 : 50;
  });
  EXPECT_EQ(child.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardStreamsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClosedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
