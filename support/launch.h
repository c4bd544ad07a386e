#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// How a child process is set up before it runs its body or its program.
struct ChildSetup {
  // Descriptors that become its standard input, output and error; -1 keeps
  // the test's own.
  int input = -1;
  int output = -1;
  int error = -1;
  // Standard descriptors (0, 1, 2) it starts with closed, once its streams
  // are set.
  std::vector<int> closedStreams = {};
  // The test's descriptors it closes first (the other ends of its pipes, a
  // terminal's master).
  std::vector<int> closed = {};
  // Closes every descriptor above standard error but `kept`.
  bool closeOthers = false;
  // Descriptors it keeps across exec (and, above standard error, from
  // closeOthers).
  std::vector<int> kept = {};
  // Leads a session of its own; the terminal, when given, becomes its
  // controlling one.
  bool newSession = false;
  int controllingTerminal = -1;
  // Leads a process group of its own, so that ending the group ends whatever
  // it started too.
  bool ownProcessGroup = false;
  // The terminal on which its process group becomes the foreground job.
  int foregroundOn = -1;
  // Gets SIGTERM when the test ends, so that no server outlives a killed test.
  bool endsWithTest = false;
  bool noCoreFiles = false;
  // Signals it starts with ignored, as under nohup.
  std::vector<int> ignoredSignals = {};
  // The folder it starts in; empty: the test's own.
  std::string workingDirectory = {};
};

// Forks a child that sets itself up as `setup` says, then exits with what
// `body` returns (atexit handlers run). The child's pid; -1 when fork failed.
pid_t launch(const ChildSetup& setup, const std::function<int()>& body);

// Forks a child set up as `setup` says that runs `command` (its first word
// looked up in PATH) with exactly `environment`; 127 when it cannot run it.
pid_t launchProgram(const ChildSetup& setup, const std::vector<std::string>& command,
                    const std::vector<std::string>& environment);
