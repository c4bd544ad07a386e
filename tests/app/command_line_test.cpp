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
};

void PrintTo(const LineCase& line, std::ostream* os) {
  *os << line.name;
}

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
};

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ParsesAsExpected) {
  const LineCase& line = GetParam();
  std::vector<std::string> words = {"synth"};
  words.insert(words.end(), line.arguments.begin(), line.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const CommandLine parsed = parseCommandLine(static_cast<int>(words.size()), argv.data());
  EXPECT_EQ(parsed.action, line.action);
  EXPECT_EQ(parsed.recordPath, line.recordPath);
  EXPECT_EQ(parsed.error, line.error);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
