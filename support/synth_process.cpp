#include "support/synth_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "support/environment.h"

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void closeAllBut(int keep) {
  for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
    if (fd != keep) {
      close(fd);
    }
  }
}

// In the forked job, before it becomes the program: its own process group in
// the terminal's foreground (or its own session), the launch's streams, no
// core files.
[[noreturn]] void execProgram(int slave, const SynthLaunch& launch, char* const argv[],
                              char* const envp[]) {
  if (launch.controllingTerminal) {
    setpgid(0, 0);
    // A process outside the foreground may take it only with SIGTTOU held.
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    tcsetpgrp(slave, getpid());
    sigprocmask(SIG_SETMASK, &before, nullptr);
  } else {
    setsid();
  }

  dup2(launch.input >= 0 ? launch.input : slave, STDIN_FILENO);
  dup2(launch.output >= 0 ? launch.output : slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  closeAllBut(-1);
  for (const int fd : launch.closed) {
    close(fd);
  }
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const int signalNumber : launch.ignoredSignals) {
    signal(signalNumber, SIG_IGN);
  }
  if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0) {
    _exit(127);
  }
  execve(argv[0], argv, envp);
  _exit(127);
}

// The stand-in for the shell: leads a new session on the terminal, runs the
// program as its foreground job and writes every wait status of the job to
// `reports`, the job's pid first. It outlives a hang-up to report the end.
[[noreturn]] void runShell(int master, int slave, int reports, const SynthLaunch& launch,
                           char* const argv[], char* const envp[]) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // The master first: when the test runs with its standard input closed, the
  // master may sit on fd 0.
  close(master);
  const pid_t job = fork();
  if (job == 0) {
    close(reports);
    execProgram(slave, launch, argv, envp);
  }
  if (launch.controllingTerminal) {
    setpgid(job, job);  // also here, so that no signal can miss the group
  }
  signal(SIGHUP, SIG_IGN);
  closeAllBut(reports);
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);
  if (write(reports, &job, sizeof job) != sizeof job) {
    _exit(1);
  }
  for (;;) {
    int status = 0;
    const pid_t changed = waitpid(job, &status, WUNTRACED | WCONTINUED);
    if (changed < 0 && errno == EINTR) {
      continue;
    }
    if (changed != job || write(reports, &status, sizeof status) != sizeof status) {
      _exit(1);
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      _exit(0);
    }
  }
}

}  // namespace

std::string synthProgram() {
  const char* path = std::getenv("SYNTH_PROGRAM");
  return path != nullptr ? path : SYNTH_PROGRAM_PATH;
}

SynthProcess::SynthProcess(PseudoTerminal& terminal, SynthLaunch launch) : terminal_(terminal) {
  std::vector<std::string> environment =
      mergedEnvironment({"SDL_VIDEODRIVER=dummy", "TERM=dumb"}, launch.environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  const std::string program = synthProgram();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  fflush(stdout);
  fflush(stderr);
  shell_ = fork();
  if (shell_ == 0) {
    close(pipeEnds[0]);
    runShell(terminal.master(), terminal.slave(), pipeEnds[1], launch, argv, envp.data());
  }
  close(pipeEnds[1]);
  reports_ = pipeEnds[0];
  EXPECT_GT(shell_, 0) << "fork";
  if (!readable(reports_, kPatienceMs) || read(reports_, &pid_, sizeof pid_) != sizeof pid_) {
    ADD_FAILURE() << "the program did not start";
    pid_ = -1;
    exited_ = true;
  }
}

SynthProcess::~SynthProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
  }
  if (shell_ > 0) {
    waitpid(shell_, nullptr, 0);
  }
  close(reports_);
}

bool SynthProcess::takeReports(int timeoutMs) {
  bool any = false;
  int status = 0;
  while (!exited_ && readable(reports_, any ? 0 : timeoutMs) &&
         read(reports_, &status, sizeof status) == sizeof status) {
    any = true;
    if (WIFSTOPPED(status)) {
      stopSignal_ = WSTOPSIG(status);
    } else if (WIFCONTINUED(status)) {
      stopSignal_ = 0;
    } else {
      exited_ = true;
      status_ = status;
    }
  }
  return any;
}

void SynthProcess::collect(int timeoutMs) {
  if (!readable(terminal_.master(), timeoutMs)) {
    return;
  }
  std::string text = terminal_.shown();
  for (char c : text) {
    if (c != '\r') {
      output_ += c;
    }
  }
}

bool SynthProcess::waitFor(const std::string& text, size_t from, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (output_.find(text, from) == std::string::npos) {
    const int left = timeoutMs - msSince(start);
    if (left <= 0) {
      return false;
    }
    collect(std::min(left, 50));
  }
  return true;
}

const std::string& SynthProcess::output() {
  collect(0);
  return output_;
}

bool SynthProcess::running() {
  takeReports(0);
  return !exited_;
}

int SynthProcess::waitForStop(int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (stopSignal_ == 0 && !exited_ && msSince(start) < timeoutMs) {
    collect(0);
    takeReports(50);
  }
  return stopSignal_;
}

int SynthProcess::waitForExit(int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (!exited_ && msSince(start) < timeoutMs) {
    collect(0);
    takeReports(50);
  }
  if (!exited_) {
    kill(pid_, SIGKILL);
    takeReports(kPatienceMs);
    exited_ = true;
    status_ = -1;
  }
  collect(50);
  return status_;
}
