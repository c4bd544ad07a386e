#pragma once

#include <string>

// The program's options:
//   --help, -h            a short usage, then exit code 0
//   --version             the version, then exit code 0
//   --record FILE         (or --record=FILE) record what plays into FILE
//   --midi                play MIDI from every physical JACK MIDI port
//   --midi=PORT           play MIDI from the JACK port PORT
//   --midi-channel N      (or --midi-channel=N) only MIDI channel N, 1 to 16
// No arguments: play. The first --help or --version met wins over what
// follows it; anything else on the line is an error.
struct CommandLine {
  enum class Action { play, help, version, error } action = Action::play;
  // The file to record into; empty when not recording.
  std::string recordPath;
  // Why the line is refused, for Action::error.
  std::string error;
  // Whether to play MIDI, from which port (empty: every physical one) and on
  // which channel (0: every one).
  bool midi = false;
  std::string midiSource;
  int midiChannel = 0;
};

CommandLine parseCommandLine(int argc, char** argv);

// The usage text, every line ending in "\n".
const char* commandLineUsage();
