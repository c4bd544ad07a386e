#include "support/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "support/environment.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(5);

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment, const std::string& logPath,
                           bool pipeOutput) {
  std::vector<std::string> entries = mergedEnvironment({}, environment);
  std::vector<char*> envp;
  for (std::string& entry : entries) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (pipeOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
    return;
  }
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // Should the test itself be killed, its servers go with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(pipeOutput ? pipeFds[1] : log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ > 0) {
    setpgid(pid_, pid_);  // also here, so that no signal can miss the group
  }
  close(log);
  if (pipeOutput) {
    close(pipeFds[1]);
    output_ = pipeFds[0];
  }
}

bool ChildProcess::running() {
  if (pid_ <= 0 || exited_) {
    return false;
  }
  exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
  return !exited_;
}

int ChildProcess::waitForExit() {
  if (pid_ > 0 && !exited_) {
    exited_ = waitpid(pid_, &status_, 0) == pid_;
  }
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void ChildProcess::end() {
  if (pid_ > 0 && !exited_) {
    kill(-pid_, SIGTERM);
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (running() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
    }
    // Whatever it started and left in its group.
    kill(-pid_, SIGKILL);
  }
}

ChildProcess::~ChildProcess() {
  end();
  if (output_ >= 0) {
    close(output_);
  }
}
