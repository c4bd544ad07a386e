#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "support/pipe.h"
#include "support/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  while (readable(fd, kPatienceMs)) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    text.append(buffer, count);
  }
  return text;
}

// Puts back a descriptor saved with dup(), or closes it where it was closed.
void restore(int fd, int saved) {
  if (saved < 0) {
    close(fd);
    return;
  }
  dup2(saved, fd);
  close(saved);
}

// Up to the first line end; the writer may keep the pipe open.
std::string readLine(int fd) {
  std::string line;
  char c;
  while (readable(fd, kPatienceMs) && read(fd, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  return line;
}

TEST(ChildProcessTest, ABodyExitsWithWhatItReturns) {
  ChildProcess child(ChildSetup{}, [] { return 42; });
  const int status = child.waitStatus(kPatienceMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
}

TEST(ChildProcessTest, WaitingGivesUpAtTheTimeoutWhileTheChildRuns) {
  ChildProcess child({"sleep", "30"}, {}, ChildSetup{});
  const auto start = Clock::now();
  EXPECT_EQ(child.waitStatus(100), -1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(child.running());
}

// Standard input and output handed over on each other's descriptors, as when
// the test runs with its own standard streams closed.
TEST(ChildProcessTest, StreamsSittingOnEachOthersDescriptorsArriveCrossed) {
  fflush(stdout);
  const int saved0 = fcntl(0, F_DUPFD_CLOEXEC, 10);
  const int saved1 = fcntl(1, F_DUPFD_CLOEXEC, 10);
  // A closed standard stream is held open meanwhile, so no pipe takes its place.
  for (const int fd : {0, 1}) {
    if (fcntl(fd, F_GETFD) < 0) {
      open("/dev/null", O_RDWR);
    }
  }
  Pipe in;
  Pipe out;
  ASSERT_EQ(dup2(out.writeEnd(), 0), 0);
  ASSERT_EQ(dup2(in.readEnd(), 1), 1);
  ChildSetup setup;
  setup.input = 1;
  setup.output = 0;
  ChildProcess child({"cat"}, {}, setup);
  restore(0, saved0);
  restore(1, saved1);
  in.closeReadEnd();
  out.closeWriteEnd();
  writeAll(in.writeEnd(), "crossed");
  in.closeWriteEnd();
  EXPECT_EQ(readAll(out.readEnd()), "crossed");
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.waitStatus(kPatienceMs)));
}

TEST(ChildProcessTest, AKeptDescriptorSurvivesExecAndTheOthersDoNot) {
  Pipe kept;
  Pipe other;
  ChildSetup setup;
  setup.kept = {kept.writeEnd()};
  const std::string script = "echo kept >&" + std::to_string(kept.writeEnd()) +
                             " && ! (echo other >&" + std::to_string(other.writeEnd()) +
                             ") 2>/dev/null";
  ChildProcess child({"sh", "-c", script}, {}, setup);
  kept.closeWriteEnd();
  other.closeWriteEnd();
  EXPECT_EQ(readAll(kept.readEnd()), "kept\n");
  EXPECT_EQ(readAll(other.readEnd()), "");
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.waitStatus(kPatienceMs)));
}

TEST(ChildProcessTest, TheEnvironmentAddsToAndRemovesFromTheTestsOwn) {
  setenv("CHILD_PROCESS_TEST_GONE", "1", 1);
  Pipe out;
  ChildSetup setup;
  setup.output = out.writeEnd();
  ChildProcess child({"sh", "-c", "echo \"$CHILD_PROCESS_TEST_SET${CHILD_PROCESS_TEST_GONE-}\""},
                     {"CHILD_PROCESS_TEST_SET=set", "CHILD_PROCESS_TEST_GONE"}, setup);
  unsetenv("CHILD_PROCESS_TEST_GONE");
  out.closeWriteEnd();
  EXPECT_EQ(readAll(out.readEnd()), "set\n");
}

// A server that ignores SIGTERM, as does the program it started: ending the
// server kills both, the patience over.
TEST(ChildProcessTest, EndingAGroupLeaderEndsWhatItStartedEvenWhenSigtermIsIgnored) {
  Pipe started;
  ChildSetup setup;
  setup.ownProcessGroup = true;
  setup.kept = {started.writeEnd()};
  ChildProcess server(
      {"sh", "-c",
       "trap '' TERM; sleep 60 & echo $! >&" + std::to_string(started.writeEnd()) + "; wait"},
      {}, setup);
  started.closeWriteEnd();
  const std::string line = readLine(started.readEnd());
  ASSERT_FALSE(line.empty());
  const pid_t sleeper = std::stoi(line);
  server.end();
  EXPECT_FALSE(server.running());
  // Killed, it is reaped by whoever inherited it; a zombie shows as such.
  bool gone = false;
  for (const auto giveUp = Clock::now() + std::chrono::seconds(5);
       !gone && Clock::now() < giveUp;) {
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
  }
  EXPECT_TRUE(gone) << "sleep " << sleeper << " outlived its group";
}

}  // namespace
