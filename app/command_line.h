#pragma once

#include <string>

// The program's options:
//   --help, -h       a short usage, then exit code 0
//   --version        the version, then exit code 0
//   --record FILE    (or --record=FILE) record what plays into FILE
// No arguments: play. The first --help or --version met wins over what
// follows it; anything else on the line is an error.
struct CommandLine {
  enum class Action { play, help, version, error } action = Action::play;
  // The file to record into; empty when not recording.
  std::string recordPath;
  // Why the line is refused, for Action::error.
  std::string error;
};

CommandLine parseCommandLine(int argc, char** argv);

// The usage text, every line ending in "\n".
const char* commandLineUsage();
