#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/launch.h"

// A child process a test starts and always ends: ending it asks it to end,
// then makes it end, together with its process group when it leads one.
class ChildProcess {
 public:
  // A program leading a process group (ending it ends what it started), its
  // standard output piped to the test or, like its standard error, logged;
  // `environment` adds NAME=value entries to the test's own.
  ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& logPath, bool pipeOutput = false);
  // A program set up as `setup` says, with the test's own environment and
  // `environment` over it.
  ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const ChildSetup& setup);
  // A copy of the test set up as `setup` says, that runs `body` and exits
  // with what it returns.
  ChildProcess(const ChildSetup& setup, const std::function<int()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The read end of its standard output when piped, open as long as this
  // object lives; -1 otherwise.
  int output() const { return output_; }
  bool running();
  // Waits for it to end by itself; its exit code, or -1 when it did not exit
  // normally.
  int waitForExit();
  // Waits up to `timeoutMs` for it to end by itself; its wait status, or -1
  // when it has not ended by then.
  int waitStatus(int timeoutMs);
  // Sends it (and its group, when it leads one) a signal.
  void signal(int signalNumber);
  // Asks it to end, then makes it end; waits for it. Idempotent.
  void end();

 private:
  pid_t pid_ = -1;
  bool group_ = false;
  int output_ = -1;
  bool exited_ = false;
  int status_ = -1;
};
