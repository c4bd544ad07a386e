#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/pseudo_terminal.h"

// How the program is started, beyond its terminal.
struct SynthLaunch {
  // NAME=value entries added to the test's own environment; a bare NAME
  // removes that variable.
  std::vector<std::string> environment = {};
  // Descriptors that become the program's standard input and output in place
  // of the terminal (-1: the terminal). The test keeps its own copies.
  int input = -1;
  int output = -1;
  // Signals the program starts with ignored, as under nohup.
  std::vector<int> ignoredSignals = {};
  // The folder the program starts in; empty: the test's own.
  std::string workingDirectory = {};
  // False: the terminal is not the program's controlling terminal; the
  // program runs in a session of its own without one, as under `setsid -w`
  // or a launcher that hands over a pseudo-terminal alone.
  bool controllingTerminal = true;
  // Standard descriptors (0, 1, 2) the program starts with closed, as with
  // `synth >&-`.
  std::vector<int> closed = {};
  // The program's arguments.
  std::vector<std::string> arguments = {};
};

// The real synth program as a shell's foreground job on a pseudo-terminal, its
// controlling terminal and standard streams; a stand-in shell reports each
// change of the job's state, so Ctrl-Z stops it as at a real terminal. SDL
// uses its dummy video driver unless the environment says otherwise.
class SynthProcess {
 public:
  SynthProcess(PseudoTerminal& terminal, SynthLaunch launch);
  explicit SynthProcess(PseudoTerminal& terminal, std::vector<std::string> environment = {})
      : SynthProcess(terminal, SynthLaunch{std::move(environment)}) {}
  ~SynthProcess();
  SynthProcess(const SynthProcess&) = delete;
  SynthProcess& operator=(const SynthProcess&) = delete;

  pid_t pid() const { return pid_; }

  void type(const std::string& keys) { terminal_.type(keys); }

  // Waits until the terminal shows `text` (after position `from`); false when
  // it has not come within the patience.
  bool waitFor(const std::string& text, size_t from = 0, int timeoutMs = kPatienceMs);

  // Everything the program has printed on the terminal so far, lines ending
  // in "\n" (the terminal shows them with "\r\n").
  const std::string& output();

  // Whether the program has not ended yet (a stopped program has not). Once
  // it has, waitForExit returns its status at once.
  bool running();

  // Waits until the program is stopped; the signal that stopped it, or 0
  // when it did not stop within the timeout.
  int waitForStop(int timeoutMs = kPatienceMs);

  // Waits for the program to end; its wait status, or -1 when it did not end
  // within the timeout (it is then killed).
  int waitForExit(int timeoutMs = kPatienceMs);

 private:
  void collect(int timeoutMs);
  // Takes the job's state changes reported so far, waiting up to timeoutMs
  // for the first; false when none came.
  bool takeReports(int timeoutMs);

  PseudoTerminal& terminal_;
  std::unique_ptr<ChildProcess> shell_;
  pid_t pid_ = -1;
  int reports_ = -1;
  std::string output_;
  bool exited_ = false;
  int stopSignal_ = 0;
  int status_ = -1;
};

// The path of the synth program under test.
std::string synthProgram();
