#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program a test starts and always ends: in a process group of its own, so
// that ending it ends whatever it started too. Its standard output goes to a
// pipe the test reads, or like its standard error to a log file.
class ChildProcess {
 public:
  // `environment` adds NAME=value entries to the test's own environment.
  ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& logPath, bool pipeOutput = false);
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
  // Asks it to end, then makes it end; waits for it. Idempotent.
  void end();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool exited_ = false;
  int status_ = -1;
};
