// The real program's command line: what it prints, where, and its exit code.
// Standard input is /dev/null: none of these reads a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/private_folder.h"
#include "support/pseudo_terminal.h"
#include "support/synth_process.h"

namespace {

// Hint that follows every usage error on standard error.
const std::string kTryHelp = "Try 'synth --help' for more information.\n";

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  // What standard output begins with and what it holds (empty: nothing).
  std::string outputBegins;
  std::string outputHolds;
  // Standard error, exactly.
  std::string errors;
};

// Lets gtest show a row by its name in failure messages.
void PrintTo(const LineCase& line, std::ostream* os) {
  *os << line.name;
}

// Usage errors exit with 2, help and version with 0; SYNTH_VERSION is joined to the literal at
// compile time.
const LineCase kLines[] = {
    {"Help",
     {"--help"},
     0,
     "Usage: synth [OPTION]...\n",
     "  --midi=PORT         play MIDI from the JACK port PORT, e.g. --midi=midiseq:out\n",
     ""},
    {"Version", {"--version"}, 0, "synth " SYNTH_VERSION "\n", "", ""},
    {"UnknownOption", {"--bogus"}, 2, "", "", "synth: unknown option '--bogus'\n" + kTryHelp},
    {"RecordWithoutFile",
     {"--record"},
     2,
     "",
     "",
     "synth: option '--record' needs a FILE\n" + kTryHelp},
    {"RecordTwice",
     {"--record", "a.wav", "--record=b.wav"},
     2,
     "",
     "",
     "synth: option '--record' given twice\n" + kTryHelp},
};

// Stops when nothing arrives within kPatienceMs, at end of file or on a read error, so a silent
// child yields an empty string after the patience time.
std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  while (readable(fd, kPatienceMs)) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

class CommandLineE2eTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineE2eTest, PrintsAndEndsAsExpected) {
  const LineCase& line = GetParam();
  PrivateFolder folder("synth_command_line");
  std::vector<std::string> command = {synthProgram()};
  command.insert(command.end(), line.arguments.begin(), line.arguments.end());
  // The dummy video driver lets the program start SDL with no display; standard error goes to a
  // file in the private folder so it can be compared exactly.
  ChildProcess synth(command, {"SDL_VIDEODRIVER=dummy"}, (folder / "stderr").string(), true);
  // The output is read before waiting for the exit, so the pipe is drained while the child runs.
  const std::string output = readToEnd(synth.output());
  EXPECT_EQ(synth.waitForExit(), line.exitCode) << output;
  if (line.outputBegins.empty() && line.outputHolds.empty()) {
    EXPECT_EQ(output, "");
  } else {
    EXPECT_TRUE(output.starts_with(line.outputBegins)) << output;
    EXPECT_NE(output.find(line.outputHolds), std::string::npos) << output;
  }
  EXPECT_EQ(folder.read("stderr"), line.errors);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineE2eTest, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           // The row's name becomes the test's name.
                           return std::string(info.param.name);
                         });

}  // namespace
