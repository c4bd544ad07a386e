// The output's queue and writer, each case in a child process whose standard
// output is a pipe that the test reads only when it chooses to.
#include "console/output.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/line_shape.h"
#include "support/pipe.h"
#include "support/pipe_reading.h"
#include "support/pseudo_terminal.h"
#include "support/wait_until.h"

namespace {

// Report `number`: seven lines of about 70 bytes, like a status report.
void printReport(int number) {
  std::printf("Report %d begins\n", number);
  for (int line = 1; line <= 5; ++line) {
    std::printf("Report %d line %d: %s\n", number, line, std::string(50, 'x').c_str());
  }
  std::printf("Report %d ends\n", number);
  consoleOutputEndReport();
}

// A child whose standard output is `output`'s writing end; it runs `body`
// and exits with code 0. `done` tells the test how far it has come.
class OutputChild {
 public:
  OutputChild(Pipe& output, const std::function<void(int done, int go)>& body)
      : process_(setupFor(output), [&] {
          consoleOutputStart();
          body(done_.writeEnd(), go_.readEnd());
          return 0;
        }) {
    output.closeWriteEnd();
    done_.closeWriteEnd();
    go_.closeReadEnd();
  }

  bool waitForDone() { return done_.waitFor("done"); }
  void go() { writeAll(go_.writeEnd(), "g"); }

  // The child's wait status, or -1 when it has not ended within the patience.
  int waitForExit() { return process_.waitStatus(kPatienceMs); }

 private:
  ChildSetup setupFor(const Pipe& output) {
    ChildSetup setup;
    setup.output = output.writeEnd();
    setup.closed = {output.readEnd(), done_.readEnd(), go_.writeEnd()};
    return setup;
  }

  // Declared before the process, which takes their other ends at its start.
  Pipe done_;
  Pipe go_;
  ChildProcess process_;
};

void say(int fd, const std::string& text) {
  writeAll(fd, text);
}

void await(int fd) {
  char byte;
  while (read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

// The numbers of the whole reports in `text`, in order, with -n in place of
// a line that counts n dropped reports; empty with a failure when any line
// is out of place.
std::vector<int> takeApart(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the output ends inside a line";
  std::vector<int> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (fitsShape(lines[i], "# reports dropped: the output was not read") ||
        fitsShape(lines[i], "# report dropped: the output was not read")) {
      found.push_back(-leadingNumber(lines[i]));
      continue;
    }
    if (!fitsShape(lines[i], "Report # begins") || i + 6 >= lines.size()) {
      ADD_FAILURE() << "line " << i << " is out of place: " << lines[i];
      return {};
    }
    const std::string number = std::to_string(leadingNumber(lines[i].substr(7)));
    for (int line = 1; line <= 5; ++line) {
      if (lines[i + line] !=
          "Report " + number + " line " + std::to_string(line) + ": " + std::string(50, 'x')) {
        ADD_FAILURE() << "report " << number << " is not whole";
        return {};
      }
    }
    if (lines[i + 6] != "Report " + number + " ends") {
      ADD_FAILURE() << "report " << number << " is not whole";
      return {};
    }
    found.push_back(std::stoi(number));
    i += 6;
  }
  return found;
}

TEST(ConsoleOutputTest, PrintingGoesOnWhileNobodyReadsAndDroppedReportsAreCounted) {
  constexpr int kReports = 6000;  // about 3 MB, far more than the pipes hold
  Pipe output;
  OutputChild child(output, [](int done, int go) {
    for (int number = 1; number <= kReports; ++number) {
      printReport(number);
    }
    say(done, "done");
    await(go);
    printReport(kReports + 1);
  });
  ASSERT_TRUE(child.waitForDone()) << "printing waited for the reader";
  std::string text;
  ASSERT_TRUE(readUntil(output.readEnd(), text, " dropped: the output was not read\n"));
  child.go();
  EXPECT_TRUE(readToEnd(output.readEnd(), text));
  const int status = child.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;

  // Every report is there, whole and in order, or counted where it would
  // have been.
  const std::vector<int> found = takeApart(text);
  ASSERT_FALSE(found.empty());
  int expected = 1;
  int dropped = 0;
  for (const int entry : found) {
    if (entry < 0) {
      expected -= entry;
      dropped -= entry;
    } else {
      EXPECT_EQ(entry, expected) << "a report missing without a count, or counted twice";
      expected = entry + 1;
    }
  }
  EXPECT_EQ(expected, kReports + 2);
  EXPECT_GT(dropped, 0);
  // The queue kept what it could hold, a hundred reports at the least.
  EXPECT_GE(kReports + 1 - dropped, 100) << dropped << " dropped";
  EXPECT_EQ(found.back(), kReports + 1);
}

TEST(ConsoleOutputTest, WhatIsQueuedIsWrittenAtExit) {
  Pipe output;
  OutputChild child(output, [](int, int) {
    for (int number = 1; number <= 50; ++number) {
      printReport(number);
    }
    // The last report has not ended when the program does.
    std::printf("Report 51 begins\n");
    for (int line = 1; line <= 5; ++line) {
      std::printf("Report 51 line %d: %s\n", line, std::string(50, 'x').c_str());
    }
    std::printf("Report 51 ends\n");
  });
  const int status = child.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  std::string text;
  EXPECT_TRUE(readToEnd(output.readEnd(), text));
  std::vector<int> all(51);
  for (int i = 0; i < 51; ++i) {
    all[i] = i + 1;
  }
  EXPECT_EQ(takeApart(text), all);
}

TEST(ConsoleOutputTest, ExitDoesNotWaitForAReaderThatNeverReads) {
  Pipe output;
  OutputChild child(output, [](int, int) {
    for (int number = 1; number <= 6000; ++number) {
      printReport(number);
    }
  });
  const int status = child.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST(ConsoleOutputTest, ALineLeftOpenWaitsForItsEnd) {
  Pipe output;
  OutputChild child(output, [](int, int) {
    std::printf("Report 1 begins\nReport 1 line 1: ");
    consoleOutputEndReport();
    std::printf("%s\n", std::string(50, 'x').c_str());
    for (int line = 2; line <= 5; ++line) {
      std::printf("Report 1 line %d: %s\n", line, std::string(50, 'x').c_str());
    }
    std::printf("Report 1 ends\n");
    consoleOutputEndReport();
  });
  const int status = child.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  std::string text;
  EXPECT_TRUE(readToEnd(output.readEnd(), text));
  EXPECT_EQ(takeApart(text), std::vector<int>{1});
}

}  // namespace
