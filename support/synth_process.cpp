#include "support/synth_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "support/environment.h"
#include "support/launch.h"

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The stand-in for the shell: leads the session on the terminal (the launch
// makes it so), runs the program as its foreground job and writes every wait
// status of the job to `reports`, the job's pid first. It outlives a hang-up
// to report the end.
int runShell(const ChildSetup& job, const std::vector<std::string>& command,
             const std::vector<std::string>& environment, int reports) {
  const pid_t pid = launchProgram(job, command, environment);
  signal(SIGHUP, SIG_IGN);
  for (const int fd : {job.input, job.output, job.error}) {
    close(fd);
  }
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);
  if (pid < 0 || write(reports, &pid, sizeof pid) != sizeof pid) {
    _exit(1);
  }
  for (;;) {
    int status = 0;
    const pid_t changed = waitpid(pid, &status, WUNTRACED | WCONTINUED);
    if (changed < 0 && errno == EINTR) {
      continue;
    }
    if (changed != pid || write(reports, &status, sizeof status) != sizeof status) {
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
  const std::vector<std::string> environment =
      mergedEnvironment({"SDL_VIDEODRIVER=dummy", "TERM=dumb"}, launch.environment);
  std::vector<std::string> command = {synthProgram()};
  command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return;
  }
  // The job: its own process group in the terminal's foreground, the launch's
  // streams, nothing else of the test's, no core files.
  ChildSetup job;
  job.input = launch.input >= 0 ? launch.input : terminal.slave();
  job.output = launch.output >= 0 ? launch.output : terminal.slave();
  job.error = terminal.slave();
  job.closeOthers = true;
  if (launch.controllingTerminal) {
    job.ownProcessGroup = true;
    job.foregroundOn = terminal.slave();
  } else {
    job.newSession = true;  // a session of its own, without a controlling terminal
  }
  job.closedStreams = launch.closed;
  job.noCoreFiles = true;
  job.ignoredSignals = launch.ignoredSignals;
  job.workingDirectory = launch.workingDirectory;
  // The shell keeps only what the job needs and its reports. The master goes
  // first: when the test runs with its standard input closed, the master may
  // sit on descriptor 0.
  ChildSetup shell;
  shell.closed = {terminal.master()};
  shell.closeOthers = true;
  shell.kept = {job.input, job.output, job.error, pipeEnds[1]};
  shell.newSession = true;
  shell.controllingTerminal = terminal.slave();
  shell_ = std::make_unique<ChildProcess>(
      shell, [&] { return runShell(job, command, environment, pipeEnds[1]); });
  close(pipeEnds[1]);
  reports_ = pipeEnds[0];
  EXPECT_GT(shell_->pid(), 0) << "fork";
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
  // The shell ends by itself once it has reported the job's end.
  if (shell_) {
    shell_->waitStatus(kPatienceMs);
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
