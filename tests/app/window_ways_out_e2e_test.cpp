// The ways out of the real program that go through its window on an X server
// of the test's own (an Xvfb, with a window manager where one matters): what
// it prints, its exit code and the terminal's settings afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/raw_input.h"
#include "support/child_process.h"
#include "support/losing_alsa_device.h"
#include "support/pipe.h"
#include "support/pipe_reading.h"
#include "support/private_folder.h"
#include "support/program_promises.h"
#include "support/synth_process.h"
#include "support/virtual_display.h"

namespace {

using std::chrono::milliseconds;

bool exitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// An X server of the test's own and the tools that act on it.
class Desktop {
 public:
  explicit Desktop(bool withWindowManager) {
    if (display_.name().empty() || !withWindowManager) {
      ready_ = !display_.name().empty();
      return;
    }
    const std::string home = (folder_ / "home").string();
    std::filesystem::create_directories(home);
    windowManager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::vector<std::string>{"DISPLAY=" + display_.name(), "HOME=" + home,
                                 "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home},
        (folder_ / "openbox.log").string());
    // The window manager is up once it answers as one.
    for (int waited = 0; waited < kPatienceMs && !ready_; waited += 100) {
      std::this_thread::sleep_for(milliseconds(100));
      ready_ = run({"wmctrl", "-m"}) == 0;
    }
  }

  // Whether the server (and the window manager, when asked for) started;
  // when not, log() tells why.
  bool ready() const { return ready_; }
  std::string log() const { return folder_.read("openbox.log") + folder_.read("tool.log"); }
  const std::string& name() const { return display_.name(); }
  // Ends the X server as a crash would.
  void killServer() { display_.kill(); }

  // The program's environment: its window on this display.
  std::vector<std::string> environment() const {
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + name()};
#if defined(__SANITIZE_ADDRESS__)
    // Keeps the X libraries SDL opened mapped for the leak check at exit
    // (window_e2e_test.cpp tells why).
    environment.emplace_back("SDL12COMPAT_NO_QUIT_VIDEO=1");
#endif
    return environment;
  }

  // Runs an X tool (xdotool, wmctrl) against the display, for at most ten
  // seconds; its exit code. What it printed is in tool.log.
  int run(std::vector<std::string> command) const {
    command.insert(command.begin(), {"timeout", "10"});
    ChildProcess tool(command, {"DISPLAY=" + name()}, (folder_ / "tool.log").string());
    return tool.waitForExit();
  }
  std::string printed() const {
    return folder_.read("tool.log");
  }

  // The program's window, once it is shown: its id, or "" when none came.
  std::string programWindow() const {
    if (run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^synth$"}) != 0) {
      return "";
    }
    const std::string found = printed();
    return found.substr(0, found.find('\n'));
  }

 private:
  PrivateFolder folder_{"synth_desktop"};
  VirtualDisplay display_;
  std::unique_ptr<ChildProcess> windowManager_;
  bool ready_ = false;
};

struct WindowQuit {
  const char* name;
  bool windowManager;
  // Asks the program to quit through its window, whose id is given.
  std::vector<std::string> (*command)(const std::string& window);
};

void PrintTo(const WindowQuit& quit, std::ostream* os) {
  *os << quit.name;
}

const WindowQuit kWindowQuits[] = {
    {"EscapeKey", false,
     [](const std::string& window) -> std::vector<std::string> {
       return {"xdotool", "windowfocus", "--sync", window, "key", "Escape"};
     }},
    // The window manager's close request, as its close button sends it.
    {"CloseButton", true,
     [](const std::string& window) -> std::vector<std::string> {
       return {"wmctrl", "-i", "-c", window};
     }},
    // Another program destroys the window while the display stays: requests
    // on it are refused from then on, an X error that is no lost display.
    {"DestroyedByAnotherProgram", false,
     [](const std::string& window) -> std::vector<std::string> {
       return {"xdotool", "windowclose", window};
     }},
    // The same while the window is iconified, when nothing is drawn into it.
    {"DestroyedWhileIconified", true,
     [](const std::string& window) -> std::vector<std::string> {
       return {"xdotool", "windowminimize", "--sync", window, "windowclose", window};
     }},
};

class WindowQuitTest : public testing::TestWithParam<WindowQuit> {};

// Quitting from the window, or losing it while its display stays, ends as
// "." does: exit code 0, the lost sound summed up as the last line, the
// terminal as it was.
TEST_P(WindowQuitTest, EndsWithCodeZeroAndTheLostSoundSummary) {
  const WindowQuit& quit = GetParam();
  Desktop desktop(quit.windowManager);
  ASSERT_TRUE(desktop.ready()) << desktop.log();
  // The silence that proves the device at start takes about 80 kB.
  const LosingAlsaDevice alsa(100000);
  std::vector<std::string> environment = desktop.environment();
  environment.push_back(alsa.setting());
  PseudoTerminal terminal;
  // With SIGPIPE ignored, a write into the pipe with no reader fails with
  // EPIPE instead of ending the program.
  SynthProcess synth(terminal,
                     SynthLaunch{.environment = environment, .ignoredSignals = {SIGPIPE}});
  ASSERT_TRUE(synth.waitFor("Press a corresponding number or ESC to quit\n")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor("1 - default\n")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();
  ASSERT_TRUE(synth.waitFor("Sound lost: ")) << synth.output();
  const std::string window = desktop.programWindow();
  ASSERT_NE(window, "") << desktop.log();

  ASSERT_EQ(desktop.run(quit.command(window)), 0) << desktop.log();
  const int status = synth.waitForExit();
  const std::string& shown = synth.output();
  EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << "\n" << shown;
  EXPECT_EQ(shown.find("window's display"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("X Error"), std::string::npos) << shown;
  const size_t summary = shown.rfind("\nSound lost while playing: blocks lost ");
  ASSERT_NE(summary, std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n', summary + 1), shown.size() - 1) << "the summary is the last line\n"
                                                             << shown;
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowQuitTest, testing::ValuesIn(kWindowQuits),
                         [](const testing::TestParamInfo<WindowQuit>& info) {
                           return std::string(info.param.name);
                         });

// A display lost while nobody reads the output: the program does not wait for
// ever to say so; it ends with code 1 and the terminal back.
TEST(WindowWayOutTest, ALostDisplayEndsTheProgramWhileTheOutputIsNotRead) {
  Desktop desktop(false);
  ASSERT_TRUE(desktop.ready()) << desktop.log();
  Pipe output;
  PseudoTerminal terminal;
  SynthProcess synth(
      terminal, SynthLaunch{.environment = desktop.environment(), .output = output.writeEnd()});
  output.closeWriteEnd();
  std::string shown;
  ASSERT_TRUE(readUntil(output.readEnd(), shown, "4 - NoSound\n")) << shown;
  synth.type("41");
  ASSERT_TRUE(readUntil(output.readEnd(), shown, kLastHelpLine + "MIAM\n")) << shown;
  const std::string window = desktop.programWindow();
  ASSERT_NE(window, "") << desktop.log();

  // From here on nobody reads: reports of about 500 bytes each fill the pipe.
  synth.type(std::string(400, '-'));
  ASSERT_TRUE(terminal.keysTaken());
  desktop.killServer();
  const int status = synth.waitForExit();
  EXPECT_TRUE(exitedWith(status, 1)) << "wait status " << status;
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// Started with standard output closed (`synth >&-`), the program writes
// nothing into its X connection: it plays, takes keys and quits as ever.
TEST(WindowWayOutTest, WithStandardOutputClosedPlaysAndQuits) {
  Desktop desktop(false);
  ASSERT_TRUE(desktop.ready()) << desktop.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = desktop.environment(), .closed = {1}});
  // No menu to wait for: the keys go in once the terminal is raw.
  const termios raw = rawInputSettings(terminal.initial());
  for (int waited = 0; waited < kPatienceMs && describe(terminal.settings()) != describe(raw);
       waited += 10) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  synth.type("41");
  ASSERT_NE(desktop.programWindow(), "") << desktop.log();
  // Each key prints its status report, the first after "clear" and the help.
  for (const char* key : {"x", "+", "c", "7"}) {
    synth.type(key);
    std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_TRUE(synth.running()) << synth.output();
  synth.type(".");
  const int status = synth.waitForExit();
  EXPECT_TRUE(exitedWith(status, 0)) << "wait status " << status << "\n" << synth.output();
  EXPECT_EQ(synth.output(), "") << "nothing on standard error";
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

}  // namespace
