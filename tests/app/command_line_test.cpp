/*
 * Table-driven tests of parseCommandLine. Each row gives the arguments after the program name and
 * the CommandLine fields expected back: action, record path, error text, whether MIDI is on, its
 * source and its channel. The test builds a null-terminated argv from the strings and compares
 * every field, so a row that omits trailing fields asserts their defaults. The rows fix
 * precedence: --help wins over an unknown option after it, but an unknown option before --version
 * gives the error.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program's name
  Action action;
  std::string recordPath = {};
  std::string error = {};
  bool midi = false;
  std::string midiSource = {};
  // 0 means no channel was given; accepted channels run from 1 to 16.
  int midiChannel = 0;
};

void PrintTo(const LineCase& line, std::ostream* os) {
  *os << line.name;
}

// '--midi' alone is valid with an empty source while '--midi=' is an error; '--record=' counts as
// a missing FILE; '2x' is rejected as a channel; '--midiport' is not taken as '--midi' with a
// suffix.
const LineCase kLines[] = {
    {"Nothing", {}, Action::play},
    {"Help", {"--help"}, Action::help},
    {"ShortHelp", {"-h"}, Action::help},
    {"Version", {"--version"}, Action::version},
    {"Record", {"--record", "take.wav"}, Action::play, "take.wav"},
    {"RecordWithEquals", {"--record=take.flac"}, Action::play, "take.flac"},
    // A FILE that looks like an option is still the FILE.
    {"RecordIntoADashedName", {"--record", "-take.wav"}, Action::play, "-take.wav"},
    {"HelpAfterRecord", {"--record", "take.wav", "--help"}, Action::help},
    {"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, Action::help},
    {"UnknownOption", {"--bogus"}, Action::error, "", "unknown option '--bogus'"},
    {"UnknownShortOption", {"-x"}, Action::error, "", "unknown option '-x'"},
    {"UnknownOptionAfterVersion",
     {"--bogus", "--version"},
     Action::error,
     "",
     "unknown option '--bogus'"},
    {"Argument", {"take.wav"}, Action::error, "", "unexpected argument 'take.wav'"},
    {"RecordWithoutFile", {"--record"}, Action::error, "", "option '--record' needs a FILE"},
    {"RecordWithEmptyFile", {"--record="}, Action::error, "", "option '--record' needs a FILE"},
    {"RecordTwice",
     {"--record", "a.wav", "--record", "b.wav"},
     Action::error,
     "",
     "option '--record' given twice"},
    {"RecordTwiceTheSameFile",
     {"--record=a.wav", "--record", "a.wav"},
     Action::error,
     "",
     "option '--record' given twice"},
    {"Midi", {"--midi"}, Action::play, "", "", true},
    {"MidiFromAPort", {"--midi=midiseq:out"}, Action::play, "", "", true, "midiseq:out"},
    {"MidiOnAChannel", {"--midi", "--midi-channel", "16"}, Action::play, "", "", true, "", 16},
    {"MidiChannelWithEquals",
     {"--midi-channel=1", "--midi=a:b", "--record", "t.wav"},
     Action::play,
     "t.wav",
     "",
     true,
     "a:b",
     1},
    {"MidiWithAnEmptyPort", {"--midi="}, Action::error, "", "option '--midi=' needs a PORT"},
    {"MidiTwice", {"--midi", "--midi=a:b"}, Action::error, "", "option '--midi' given twice"},
    {"MidiChannel0",
     {"--midi", "--midi-channel=0"},
     Action::error,
     "",
     "option '--midi-channel' needs a channel from 1 to 16"},
    {"MidiChannel17",
     {"--midi", "--midi-channel", "17"},
     Action::error,
     "",
     "option '--midi-channel' needs a channel from 1 to 16"},
    {"MidiChannelNotANumber",
     {"--midi", "--midi-channel=2x"},
     Action::error,
     "",
     "option '--midi-channel' needs a channel from 1 to 16"},
    {"MidiChannelWithoutItsValue",
     {"--midi", "--midi-channel"},
     Action::error,
     "",
     "option '--midi-channel' needs a channel from 1 to 16"},
    {"MidiChannelWithoutMidi",
     {"--midi-channel=3"},
     Action::error,
     "",
     "option '--midi-channel' needs '--midi'"},
    {"MidiChannelTwice",
     {"--midi", "--midi-channel=3", "--midi-channel=4"},
     Action::error,
     "",
     "option '--midi-channel' given twice"},
    {"MidiWithAnUnknownSuffix", {"--midiport"}, Action::error, "", "unknown option '--midiport'"},
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ParsesAsExpected) {
  const LineCase& line = GetParam();
  std::vector<std::string> words = {"synth"};
  words.insert(words.end(), line.arguments.begin(), line.arguments.end());
  std::vector<char*> argv;
  // argv holds pointers into the strings of words, so words must outlive the call and must not be
  // resized after this loop.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // argv[argc] is a null pointer, as in the argv a C program receives.
  argv.push_back(nullptr);

  // The count includes the program's name but not the null terminator.
  const CommandLine parsed = parseCommandLine(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(parsed.action, line.action);
  EXPECT_EQ(parsed.recordPath, line.recordPath);
  EXPECT_EQ(parsed.error, line.error);
  EXPECT_EQ(parsed.midi, line.midi);
  EXPECT_EQ(parsed.midiSource, line.midiSource);
  EXPECT_EQ(parsed.midiChannel, line.midiChannel);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
