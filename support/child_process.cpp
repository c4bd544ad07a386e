/*
 * Starts a child through launchProgram or launch and tracks it by pid. running() and the waits
 * reap it and keep its wait status in exited_ and status_, so later calls never wait on a reaped
 * pid. signal() and end() reach the child, or its whole group when it leads one, and the
 * destructor ends it before closing the piped output.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "support/environment.h"

namespace {

// How long a child asked to end gets before it is killed.
constexpr int kEndPatienceMs = 5000;

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment, const std::string& logPath,
                           bool pipeOutput) {
  int pipeFds[2] = {-1, -1};
  // On a pipe failure nothing starts: pid_ stays -1, so running() is false and end() does nothing.
  if (pipeOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
    return;
  }
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ChildSetup setup;
  setup.input = devNull;
  setup.output = pipeOutput ? pipeFds[1] : log;
  setup.error = log;
  setup.ownProcessGroup = true;
  setup.endsWithTest = true;
  group_ = true;
  pid_ = launchProgram(setup, command, mergedEnvironment({}, environment));
  // Closed once the launch has returned, whatever it gave.
  close(devNull);
  close(log);
  if (pipeOutput) {
    // Without the parent's write end, reading output_ ends with end of file once the child's
    // copies close.
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment, const ChildSetup& setup)
    : pid_(launchProgram(setup, command, mergedEnvironment({}, environment))),
      group_(setup.ownProcessGroup || setup.newSession) {}

ChildProcess::ChildProcess(const ChildSetup& setup, const std::function<int()>& body)
    : pid_(launch(setup, body)), group_(setup.ownProcessGroup || setup.newSession) {}

bool ChildProcess::running() {
  if (pid_ <= 0 || exited_) {
    return false;
  }
  // With WNOHANG, waitpid gives 0 while the child still runs.
  exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return !exited_;
}

int ChildProcess::waitForExit() {
  if (pid_ > 0 && !exited_) {
    exited_ = waitpid(pid_, &status_, 0) == pid_;
  }
  // -1 also when no wait succeeded or a signal ended it.
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int ChildProcess::waitStatus(int timeoutMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exited_ ? status_ : -1;
}

void ChildProcess::signal(int signalNumber) {
  if (pid_ > 0 && !exited_) {
    // A negative pid reaches every process of the group.
    kill(group_ ? -pid_ : pid_, signalNumber);
  }
}

void ChildProcess::end() {
  if (pid_ > 0 && !exited_) {
    signal(SIGTERM);
    if (waitStatus(kEndPatienceMs) < 0) {
      signal(SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
    }
    if (group_) {
      // Whatever it started and left in its group.
      kill(-pid_, SIGKILL);
    }
  }
}

ChildProcess::~ChildProcess() {
  end();
  if (output_ >= 0) {
    close(output_);
  }
}
