#include "support/launch.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Without allocating: the child of a threaded test may find malloc's lock held.
void closeAllAbove2But(const std::vector<int>& kept) {
  for (int first = STDERR_FILENO + 1;;) {
    int next = INT_MAX;  // the lowest kept descriptor from `first` on
    for (const int fd : kept) {
      next = fd >= first ? std::min(next, fd) : next;
    }
    if (next == INT_MAX) {
      close_range(first, UINT_MAX, 0);
      return;
    }
    if (next > first) {
      close_range(first, next - 1, 0);
    }
    first = next + 1;
  }
}

void keepAcrossExec(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
}

// In the child, before its body: every step in the order that lets the next
// one work (a session before its terminal, streams before closing the rest).
void setUp(const ChildSetup& setup) {
  for (const int fd : setup.closed) {
    close(fd);
  }
  if (setup.newSession) {
    setsid();
    if (setup.controllingTerminal >= 0) {
      ioctl(setup.controllingTerminal, TIOCSCTTY, 0);
    }
  }
  if (setup.ownProcessGroup) {
    setpgid(0, 0);
  }
  if (setup.foregroundOn >= 0) {
    // A process outside the foreground may take it only with SIGTTOU held.
    sigset_t ttou, before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    tcsetpgrp(setup.foregroundOn, getpid());
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  if (setup.endsWithTest) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
  }
  // A source that sits on another standard descriptor (the test may run with
  // them closed) moves out of the way before the first dup2 overwrites it.
  int sources[3] = {setup.input, setup.output, setup.error};
  for (int& source : sources) {
    if (source >= 0 && source <= STDERR_FILENO) {
      source = fcntl(source, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    }
  }
  for (int target = 0; target < 3; ++target) {
    if (sources[target] >= 0) {
      dup2(sources[target], target);
    }
  }
  if (setup.closeOthers) {
    closeAllAbove2But(setup.kept);
  }
  for (const int fd : setup.kept) {
    if (fd >= 0) {
      keepAcrossExec(fd);
    }
  }
  for (const int fd : setup.closedStreams) {
    close(fd);
  }
  if (setup.noCoreFiles) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  }
  for (const int signalNumber : setup.ignoredSignals) {
    signal(signalNumber, SIG_IGN);
  }
  if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) {
    _exit(127);
  }
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t launch(const ChildSetup& setup, const std::function<int()>& body) {
  // Output buffered here would otherwise be written twice.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    setUp(setup);
    exit(body());
  }
  if (pid > 0 && setup.ownProcessGroup) {
    setpgid(pid, pid);  // also here, so that no signal can miss the group
  }
  return pid;
}

pid_t launchProgram(const ChildSetup& setup, const std::vector<std::string>& command,
                    const std::vector<std::string>& environment) {
  // Built before the fork: the child only calls what is safe after one.
  std::vector<std::string> words = command;
  std::vector<std::string> entries = environment;
  const std::vector<char*> argv = pointersTo(words);
  const std::vector<char*> envp = pointersTo(entries);
  return launch(setup, [&]() -> int {
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  });
}
