// Every way out of the real program, each from a shell's foreground job on a
// pseudo-terminal that is the program's controlling terminal: the exit code or
// signal it ends with, what it says, and the terminal's settings afterwards,
// field by field against those it had before the program started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "console/raw_input.h"
#include "support/alsa_config.h"
#include "support/pipe.h"
#include "support/program_promises.h"
#include "support/row_name.h"
#include "support/synth_process.h"
#include "support/virtual_display.h"

namespace {

const std::string kReport = "VCA [100.000000][2400.000000] \n";

bool settingsBecome(const PseudoTerminal& terminal, const termios& expected) {
  for (int waited = 0; waited < kPatienceMs; waited += 10) {
    if (describe(terminal.settings()) == describe(expected)) {
      return true;
    }
    usleep(10000);
  }
  return false;
}

// One run of the program, with what a way out needs at hand.
struct Playing {
  PseudoTerminal& terminal;
  SynthProcess& synth;
  VirtualDisplay* display;  // when the window is on a real X server
  Pipe& output;             // the program's standard output, when a pipe

  // Types a key that is no command and expects its status report.
  void typeForAReport(const std::string& key) {
    const size_t from = synth.output().size();
    synth.type(key);
    EXPECT_TRUE(synth.waitFor(kReport, from)) << "no status report for key " << int{key[0]};
  }
};

struct WayOut {
  const char* name;
  // How the program starts: the keys of both set-up menus typed on the
  // terminal, or (keysFromPipe) the same keys as the whole of standard input.
  std::string menuKeys = "41";
  bool keysFromPipe = false;
  bool outputToPipe = false;
  bool onXServer = false;
  // An ALSA whose default device cannot play.
  bool brokenSound = false;
  std::vector<std::string> environment = {};
  std::vector<int> ignoredSignals = {};
  std::vector<std::string> arguments = {};
  // Whether the program reaches the point where it plays.
  bool plays = true;
  // What the test does once the program plays (or once it has the keys).
  std::function<void(Playing&)> leave = [](Playing&) {};
  // How it must end: killed by `signal`, or else with `exitCode`.
  int signal = 0;
  int exitCode = 0;
  // What the output must end with (empty: not checked).
  std::function<std::string(Playing&)> ending = [](Playing&) { return std::string(); };
  // What the output must not hold.
  std::string never = {};
  // False when the way out leaves no terminal to read the settings of.
  bool terminalRemains = true;
};

void PrintTo(const WayOut& way, std::ostream* os) {
  *os << way.name;
}

// An ALSA whose default device is listed and opens, but cannot play.
class BrokenAlsa {
 public:
  BrokenAlsa()
      : folder_(std::filesystem::temp_directory_path() /
                ("synth_ways_out_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    std::ofstream config(folder_ / "asound.conf");
    config << alsaFileDevice("!default", folder_ / "missing" / "out.raw");
  }
  ~BrokenAlsa() { std::filesystem::remove_all(folder_); }
  BrokenAlsa(const BrokenAlsa&) = delete;
  BrokenAlsa& operator=(const BrokenAlsa&) = delete;

  std::string setting() const { return "ALSA_CONFIG_PATH=" + (folder_ / "asound.conf").string(); }

 private:
  std::filesystem::path folder_;
};

std::vector<WayOut> waysOut() {
  std::vector<WayOut> ways;
  {
    WayOut way{"XServerKilled"};
    way.onXServer = true;
    way.leave = [](Playing& run) { run.display->kill(); };
    way.exitCode = 1;
    way.ending = [](Playing& run) {
      return "Lost the window's display " + run.display->name() + ".\n";
    };
    way.never = "X connection to";  // Xlib's own words, before it exits
    ways.push_back(way);
  }
  {
    WayOut way{"PipedKeysThenSigterm"};
    way.keysFromPipe = true;
    way.leave = [](Playing& run) { kill(run.synth.pid(), SIGTERM); };
    way.signal = SIGTERM;
    ways.push_back(way);
  }
  {
    WayOut way{"PipedKeysThenCtrlC"};
    way.keysFromPipe = true;
    way.leave = [](Playing& run) { run.synth.type("\x03"); };
    way.signal = SIGINT;
    ways.push_back(way);
  }
  {
    WayOut way{"CtrlBackslash"};
    way.leave = [](Playing& run) { run.synth.type("\x1c"); };
    way.signal = SIGQUIT;
    ways.push_back(way);
  }
  {
    WayOut way{"OutputPipeClosed"};
    way.outputToPipe = true;
    way.leave = [](Playing& run) {
      run.output.closeReadEnd();
      run.synth.type("x");
    };
    way.signal = SIGPIPE;
    ways.push_back(way);
  }
  {
    WayOut way{"CtrlZThenContinued"};
    way.leave = [](Playing& run) {
      run.synth.type("\x1a");
      ASSERT_EQ(run.synth.waitForStop(), SIGTSTP);
      EXPECT_EQ(describe(run.terminal.settings()), describe(run.terminal.initial()))
          << "put back while stopped";
      kill(run.synth.pid(), SIGCONT);
      EXPECT_TRUE(settingsBecome(run.terminal, rawInputSettings(run.terminal.initial())))
          << "raw again once continued";
      run.typeForAReport("-");
      run.synth.type(".");
    };
    ways.push_back(way);
  }
  {
    WayOut way{"CtrlSAndEnterAreCommands"};
    way.leave = [](Playing& run) {
      run.typeForAReport("\x13");
      run.typeForAReport("\r");
      run.synth.type(".");
    };
    way.ending = [](Playing&) { return kReport; };
    ways.push_back(way);
  }
  {
    WayOut way{"HangUpWithSighupIgnored"};
    way.ignoredSignals = {SIGHUP};
    way.leave = [](Playing& run) { run.terminal.hangUp(); };
    way.signal = SIGHUP;
    way.terminalRemains = false;
    ways.push_back(way);
  }
  {
    WayOut way{"NoDisplay"};
    way.environment = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    way.plays = false;
    way.exitCode = 1;
    way.ending = [](Playing&) {
      return std::string(
          "Cannot open the window: no display (set SDL_VIDEODRIVER=dummy to play without a "
          "window)\n");
    };
    way.never = kLastHelpLine;
    ways.push_back(way);
  }
  {
    WayOut way{"SoundThatCannotStart"};
    way.menuKeys = "11";
    way.brokenSound = true;
    way.plays = false;
    way.exitCode = 1;
    way.ending = [](Playing&) {
      return std::string("Error!\nError initializing output device.\n");
    };
    way.never = kLastHelpLine;
    ways.push_back(way);
  }
  {
    // The menus into a pipe (or nowhere, `synth >&-`): the reason still on
    // the terminal, through standard error.
    WayOut way{"SoundThatCannotStartWithOutputElsewhere"};
    way.menuKeys = "11";
    way.outputToPipe = true;
    way.brokenSound = true;
    way.plays = false;
    way.exitCode = 1;
    way.ending = [](Playing&) {
      return std::string("Error!\nError initializing output device.\n");
    };
    way.never = "Driver list";
    ways.push_back(way);
  }
  // A command line or a take that cannot be is refused before the terminal
  // is touched.
  for (const auto& [name, arguments, exitCode, error] :
       std::vector<std::tuple<const char*, std::vector<std::string>, int, std::string>>{
           {"UnknownOption",
            {"--bogus"},
            2,
            "synth: unknown option '--bogus'\nTry 'synth --help' for more information.\n"},
           {"RecordingIntoAMissingFolder",
            {"--record", "/proc/no-such-folder/take.wav"},
            1,
            "synth: cannot record into '/proc/no-such-folder/take.wav': No such file or "
            "directory\n"},
           {"RecordingIntoAnUnknownType",
            {"--record", "/proc/no-such-folder/take.mp4"},
            1,
            "synth: cannot record into '/proc/no-such-folder/take.mp4': unknown file type "
            "'.mp4' (use .wav, .flac or another type libsndfile writes)\n"},
       }) {
    WayOut way{name};
    way.arguments = arguments;
    way.keysFromPipe = true;
    way.plays = false;
    way.exitCode = exitCode;
    way.ending = [error](Playing&) { return error; };
    way.never = "Output Type";
    ways.push_back(way);
  }
  return ways;
}

class WaysOutTest : public testing::TestWithParam<WayOut> {};

TEST_P(WaysOutTest, EndsAsItShouldWithTheTerminalAsItWas) {
  const WayOut& way = GetParam();
  std::unique_ptr<VirtualDisplay> display;
  SynthLaunch launch;
  launch.environment = way.environment;
  launch.ignoredSignals = way.ignoredSignals;
  launch.arguments = way.arguments;
  if (way.onXServer) {
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    launch.environment.push_back("SDL_VIDEODRIVER=x11");
    launch.environment.push_back("DISPLAY=" + display->name());
  }
  std::optional<BrokenAlsa> alsa;
  if (way.brokenSound) {
    alsa.emplace();
    launch.environment.push_back(alsa->setting());
  }
  Pipe keys;
  if (way.keysFromPipe) {
    writeAll(keys.writeEnd(), way.menuKeys);
    keys.closeWriteEnd();
    launch.input = keys.readEnd();
  }
  Pipe output;
  if (way.outputToPipe) {
    launch.output = output.writeEnd();
  }

  PseudoTerminal terminal;
  SynthProcess synth(terminal, launch);
  keys.closeReadEnd();
  output.closeWriteEnd();
  const auto waitFor = [&](const std::string& text) {
    return way.outputToPipe ? output.waitFor(text) : synth.waitFor(text);
  };
  if (!way.keysFromPipe) {
    ASSERT_TRUE(waitFor("Press a corresponding number or ESC to quit\n")) << synth.output();
    synth.type(way.menuKeys.substr(0, 1));
    ASSERT_TRUE(waitFor("Driver list\n")) << synth.output();
    synth.type(way.menuKeys.substr(1));
  }
  if (way.plays) {
    ASSERT_TRUE(waitFor(kLastHelpLine + "MIAM\n")) << synth.output();
  }

  Playing run{terminal, synth, display.get(), output};
  way.leave(run);

  const int status = synth.waitForExit();
  const std::string& shown = synth.output();
  const std::string tail = shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0);
  if (way.signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal)
        << "wait status " << status << "\n"
        << tail;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == way.exitCode)
        << "wait status " << status << "\n"
        << tail;
  }
  const std::string ending = way.ending(run);
  EXPECT_TRUE(shown.ends_with(ending)) << tail;
  if (!way.never.empty()) {
    EXPECT_EQ(shown.find(way.never), std::string::npos) << tail;
  }
  if (way.terminalRemains) {
    EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
  } else {
    termios gone{};
    EXPECT_NE(tcgetattr(terminal.slave(), &gone), 0) << "a hung-up terminal has no settings";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysOutTest, testing::ValuesIn(waysOut()), RowName());

}  // namespace
