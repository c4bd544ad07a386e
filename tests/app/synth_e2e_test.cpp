// The real synth program in a pseudo-terminal, driven by key presses as a user
// would drive it, with the silent output and SDL's dummy video driver.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "console/raw_input.h"
#include "support/losing_alsa_device.h"
#include "support/pipe.h"
#include "support/pipe_reading.h"
#include "support/row_name.h"
#include "support/synth_process.h"

namespace {

const std::string kRule = "---------------------------------------------------------\n";
const std::string kPress = "Press a corresponding number or ESC to quit\n";
const std::string kOutputMenu = kRule + "Output Type\n" + kRule + "1 - Direct Sound\n" +
                                "2 - Windows Multimedia Waveout\n" + "3 - ASIO\n" +
                                "4 - NoSound\n" + kRule + kPress;
const std::string kNoSoundMenu =
    kRule + "NoSound Driver list\n" + kRule + "1 - NoSound\n" + kRule + kPress;
const std::string kHelp =
    "[aqzs edrftg yhujik olpm our] modifier les trucs \n"
    "[+-] change type OSC1 [7894] le type des LFO1234\n"
    "[wxcvbn,;] pour les notes (foireuxmaismarche)\n";

bool exitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

void expectRestored(const PseudoTerminal& terminal) {
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The number that stands between `before` and `after` in `text`; -1 when
// there is no such line.
int countInLine(const std::string& text, const std::string& before, const std::string& after) {
  const size_t at = text.find(before);
  if (at == std::string::npos) {
    return -1;
  }
  size_t digits = 0;
  const int value = std::stoi(text.substr(at + before.size()), &digits);
  return text.compare(at + before.size() + digits, after.size(), after) == 0 ? value : -1;
}

// Starts the program and picks the silent output and its driver.
void startSilent(SynthProcess& synth) {
  ASSERT_TRUE(synth.waitFor(kOutputMenu)) << synth.output();
  synth.type("4");
  ASSERT_TRUE(synth.waitFor(kNoSoundMenu)) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kHelp)) << synth.output();
}

TEST(SynthTest, PlaysTakesKeysAndQuitsWithDot) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  startSilent(synth);
  EXPECT_EQ(synth.output().find(kOutputMenu + kNoSoundMenu), 0u) << synth.output();

  // The envelope starts closed, so a note starts by itself.
  ASSERT_TRUE(synth.waitFor("MIAM\n")) << synth.output();

  size_t from = synth.output().size();
  synth.type("x");
  ASSERT_TRUE(synth.waitFor("VCA [100.000000][2400.000000] \n", from)) << synth.output();
  const std::string report = synth.output().substr(from);
  EXPECT_NE(report.find("Note [63] -> ["), std::string::npos) << report;
  EXPECT_NE(report.find("Freq [0.000] Ampl [1.000] Phase [1.000] - AFreq [0.000] AAmpl [1.000] "
                        "APhase [1.000]  \n"),
            std::string::npos)
      << report;

  from = synth.output().size();
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  // One more report for ".", then nothing but the end.
  const std::string last = synth.output().substr(from);
  EXPECT_EQ(count(last, "Note ["), 1u) << last;
  EXPECT_EQ(last.substr(last.size() - 31), "VCA [100.000000][2400.000000] \n") << last;
  expectRestored(terminal);
}

// A terminal handed over as standard input, output and error without being
// made the program's controlling terminal (`setsid -w synth`, or such a
// launcher): every key acts at once without Enter and unechoed all the same,
// and the terminal is put back at the end.
TEST(SynthTest, KeysActWithoutEnterOnATerminalThatIsNotTheControllingOne) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.controllingTerminal = false});
  startSilent(synth);
  EXPECT_EQ(synth.output().find(kOutputMenu + kNoSoundMenu), 0u) << "echoed:\n" << synth.output();
  EXPECT_EQ(describe(terminal.settings()), describe(rawInputSettings(terminal.initial())));

  const size_t from = synth.output().size();
  synth.type("x");
  ASSERT_TRUE(synth.waitFor("Note [63] -> [", from)) << synth.output();
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0)) << synth.output();
  expectRestored(terminal);
}

// The amplitude of osc1 in each status report, in order.
std::vector<std::string> osc1Amplitudes(const std::string& reports) {
  std::vector<std::string> values;
  for (size_t at = reports.find("Note ["); at != std::string::npos;
       at = reports.find("Note [", at + 1)) {
    const size_t ampl = reports.find("Ampl [", at);
    values.push_back(reports.substr(ampl + 6, 5));
  }
  return values;
}

TEST(SynthTest, KeysTypedAtOnceAreHandledOneByOne) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  startSilent(synth);
  const size_t from = synth.output().size();
  synth.type("zzszz.");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0)) << synth.output().substr(from);
  EXPECT_EQ(osc1Amplitudes(synth.output().substr(from)),
            (std::vector<std::string>{"1.010", "1.020", "1.010", "1.020", "1.030", "1.030"}));
  expectRestored(terminal);
}

TEST(SynthTest, EscapeInTheOutputMenuEndsWithNothingMore) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  ASSERT_TRUE(synth.waitFor(kOutputMenu));
  synth.type("x9\x1b");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  EXPECT_EQ(synth.output(), kOutputMenu);
  expectRestored(terminal);
}

// Started with standard input closed (`synth <&-`), the program finds the end
// of input at the first menu and leaves it as the user would.
TEST(SynthTest, ClosedInputLeavesTheFirstMenu) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.closed = {0}});
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0)) << synth.output();
  EXPECT_EQ(synth.output(), kOutputMenu);
  expectRestored(terminal);
}

TEST(SynthTest, EscapeInTheDriverMenuEndsWithNothingMore) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  ASSERT_TRUE(synth.waitFor(kOutputMenu));
  synth.type("4");
  ASSERT_TRUE(synth.waitFor(kNoSoundMenu));
  synth.type("29\x1b");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  EXPECT_EQ(synth.output(), kOutputMenu + kNoSoundMenu);
  expectRestored(terminal);
}

// What was typed on the terminal and never read, as the shell would find it
// after the program: read with the terminal made non-canonical for a moment.
std::string leftUnread(const PseudoTerminal& terminal) {
  const termios before = terminal.settings();
  termios immediate = before;
  immediate.c_lflag &= ~ICANON;
  immediate.c_cc[VMIN] = 0;
  immediate.c_cc[VTIME] = 0;
  tcsetattr(terminal.slave(), TCSANOW, &immediate);
  std::string left;
  char buffer[256];
  for (ssize_t count; (count = read(terminal.slave(), buffer, sizeof buffer)) > 0;) {
    left.append(buffer, static_cast<size_t>(count));
  }
  tcsetattr(terminal.slave(), TCSANOW, &before);
  return left;
}

struct KeySequence {
  const char* name;
  const char* bytes;
};

// Function and cursor keys as terminals send them.
const KeySequence kKeySequences[] = {
    {"Up", "\x1b[A"},        {"CtrlRight", "\x1b[1;5C"},    {"F1", "\x1bOP"},
    {"F5", "\x1b[15~"},      {"LinuxConsoleF1", "\x1b[[A"}, {"AltX", "\x1bx"},
    {"AltUp", "\x1b\x1b[A"}, {"PageDown", "\x1b[6~"},
};

void PrintTo(const KeySequence& key, std::ostream* os) {
  *os << key.name;
}

class MenuKeySequenceTest : public testing::TestWithParam<KeySequence> {};

// A function or cursor key in a menu is one key that no menu takes: it does
// not quit as its Escape would, and leaves nothing of itself behind.
TEST_P(MenuKeySequenceTest, IgnoredInBothMenusAndNothingLeftBehind) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  ASSERT_TRUE(synth.waitFor(kOutputMenu)) << synth.output();
  synth.type(GetParam().bytes);
  usleep(300000);
  EXPECT_TRUE(synth.running());
  synth.type("4");
  ASSERT_TRUE(synth.waitFor(kNoSoundMenu)) << synth.output();
  synth.type(GetParam().bytes);
  usleep(300000);
  EXPECT_TRUE(synth.running());
  synth.type("\x1b");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  EXPECT_EQ(synth.output(), kOutputMenu + kNoSoundMenu);
  expectRestored(terminal);
  EXPECT_EQ(leftUnread(terminal), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeySequenceTest, testing::ValuesIn(kKeySequences),
                         [](const testing::TestParamInfo<KeySequence>& info) {
                           return std::string(info.param.name);
                         });

TEST(SynthTest, KeyAfterASequenceChoosesInTheMenu) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  ASSERT_TRUE(synth.waitFor(kOutputMenu)) << synth.output();
  synth.type("\x1b[B4");
  ASSERT_TRUE(synth.waitFor(kNoSoundMenu)) << synth.output();
  synth.type("\x1b[D1");
  ASSERT_TRUE(synth.waitFor(kHelp)) << synth.output();
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  expectRestored(terminal);
}

// While playing, every byte of a sequence is a command with its report.
TEST(SynthTest, EveryByteOfASequenceIsACommandWhilePlaying) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  startSilent(synth);
  const size_t from = synth.output().size();
  synth.type("\x1b[A.");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  EXPECT_EQ(count(synth.output().substr(from), "VCA ["), 4u) << synth.output().substr(from);
  expectRestored(terminal);
}

struct ScreenCase {
  const char* name;
  std::vector<std::string> environment;
  // What stands between the driver menu and the help.
  std::string between;
};

void PrintTo(const ScreenCase& row, std::ostream* os) {
  *os << row.name;
}

class ScreenClearTest : public testing::TestWithParam<ScreenCase> {};

// The screen is cleared with the terminal's own sequence where there is one,
// and nothing else is printed where there is none.
TEST_P(ScreenClearTest, ClearedOnlyWhereItCanBe) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal, GetParam().environment);
  startSilent(synth);
  EXPECT_EQ(synth.output().find(kOutputMenu + kNoSoundMenu + GetParam().between + kHelp), 0u)
      << synth.output();
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenClearTest,
                         testing::Values(ScreenCase{"TermUnset", {"TERM"}, ""},
                                         ScreenCase{"TermEmpty", {"TERM="}, ""},
                                         ScreenCase{"TermDumb", {"TERM=dumb"}, ""},
                                         ScreenCase{"TermUnknown", {"TERM=no-such-terminal"}, ""},
                                         ScreenCase{"Xterm", {"TERM=xterm"}, "\x1b[H\x1b[2J"}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.name);
                         });

// An output that is no terminal gets no clear sequence, whatever TERM says.
TEST(SynthTest, NoClearSequenceIntoAPipe) {
  Pipe output;
  PseudoTerminal terminal;
  SynthProcess synth(terminal,
                     SynthLaunch{.environment = {"TERM=xterm"}, .output = output.writeEnd()});
  output.closeWriteEnd();
  std::string shown;
  ASSERT_TRUE(readUntil(output.readEnd(), shown, "4 - NoSound\n")) << shown;
  synth.type("4");
  ASSERT_TRUE(readUntil(output.readEnd(), shown, "1 - NoSound\n")) << shown;
  synth.type("1");
  EXPECT_TRUE(readUntil(output.readEnd(), shown, kHelp)) << shown;
  EXPECT_EQ(shown.find(kOutputMenu + kNoSoundMenu + kHelp), 0u) << shown;
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  EXPECT_EQ(synth.output(), "") << "nothing on the terminal";
}

// A device whose reader goes after the start: every block after it is
// refused, and the user is told, once while playing and once at the end.
TEST(SynthTest, TellsWhenSoundIsLost) {
  // The silence that proves the device at start takes about 80 kB.
  const LosingAlsaDevice device(100000);
  PseudoTerminal terminal;
  // Started with SIGPIPE ignored, the program sees a write into the pipe with
  // no reader fail with EPIPE instead of ending by the signal.
  SynthProcess synth(terminal,
                     SynthLaunch{.environment = {device.setting()}, .ignoredSignals = {SIGPIPE}});

  ASSERT_TRUE(synth.waitFor(kOutputMenu)) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor("1 - default\n")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kHelp)) << synth.output();
  ASSERT_TRUE(synth.waitFor("Sound lost: ")) << synth.output();
  ASSERT_TRUE(synth.waitFor(", underflows 0)\n")) << synth.output();
  // Three seconds of refused blocks: no second line within ten.
  usleep(3000000);
  synth.type(".");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 0));
  const std::string& out = synth.output();
  EXPECT_EQ(count(out, "Sound lost: "), 1u) << out;
  EXPECT_EQ(out.find("Sound back"), std::string::npos) << "the device never plays again\n" << out;
  // The line gives ALSA's own words for the failed write, not PortAudio's
  // "Unanticipated host error".
  const size_t told = out.find("\nSound lost: ALSA: ");
  ASSERT_NE(told, std::string::npos) << out;
  const int lostAtFirst =
      countInLine(out.substr(out.find(" (", told)), " (blocks lost ", ", underflows 0)\n");
  EXPECT_GE(lostAtFirst, 1) << out;
  // Every block after the first refused: more than that line counted.
  const std::string summary = "\nSound lost while playing: blocks lost ";
  EXPECT_GT(countInLine(out, summary, ", underflows 0\n"), lostAtFirst) << out;
  EXPECT_EQ(out.rfind(summary), out.rfind('\n', out.size() - 2)) << "the summary is the last line";
  expectRestored(terminal);
}

TEST(SynthTest, WindowThatCannotOpenEndsWithCodeOne) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal, {"SDL_VIDEODRIVER=no-such-driver"});
  ASSERT_TRUE(synth.waitFor(kOutputMenu));
  synth.type("41");
  EXPECT_TRUE(exitedWith(synth.waitForExit(), 1));
  EXPECT_NE(synth.output().find("Cannot open the window"), std::string::npos) << synth.output();
  expectRestored(terminal);
}

struct SignalCase {
  const char* name;
  int signal;
  bool typed;  // Ctrl-C at the terminal rather than kill()
};

class SynthSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(SynthSignalTest, DiesByTheSignalWithTheTerminalPutBack) {
  PseudoTerminal terminal;
  SynthProcess synth(terminal);
  startSilent(synth);
  ASSERT_TRUE(synth.waitFor("MIAM\n"));
  if (GetParam().typed) {
    synth.type("\x03");
  } else {
    kill(synth.pid(), GetParam().signal);
  }
  const int status = synth.waitForExit();
  ASSERT_TRUE(WIFSIGNALED(status))
      << status
      << synth.output().substr(synth.output().size() > 3000 ? synth.output().size() - 3000 : 0);
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  expectRestored(terminal);
}

INSTANTIATE_TEST_SUITE_P(Signals, SynthSignalTest,
                         testing::Values(SignalCase{"sigint", SIGINT, false},
                                         SignalCase{"ctrl_c", SIGINT, true},
                                         SignalCase{"sigterm", SIGTERM, false},
                                         SignalCase{"sighup", SIGHUP, false}),
                         RowName());

}  // namespace
