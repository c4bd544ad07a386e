// The real synth program when its sound server goes away under it, each
// server started by the test in a private folder and ended by it: a JACK
// server killed (then "." or Escape in the window on an Xvfb of the test's
// own), a program stopped by Ctrl-Z for longer than JACK waits on a client,
// or while its JACK or PulseAudio server is held still, and a PulseAudio
// server killed and started again, or whose sink is suspended and resumed.
// The loss is told at once, the program ends at once whatever the server
// does, with the summary and the terminal as it was, and a server that comes
// back gets the sound again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "console/raw_input.h"
#include "support/child_process.h"
#include "support/jack_server.h"
#include "support/listening.h"
#include "support/program_promises.h"
#include "support/pulse_server.h"
#include "support/row_name.h"
#include "support/sound_file.h"
#include "support/synth_process.h"
#include "support/thread_signals.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

const std::string kRule = "---------------------------------------------------------\n";
const std::string kPress = "Press a corresponding number or ESC to quit\n";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's build opens the device several times as slowly: there the
// sound need only come back.
constexpr milliseconds kBackAfterContinuing{30000};
#else
// After `fg`, as the README states.
constexpr milliseconds kBackAfterContinuing{2000};
#endif
// Long enough for the stream to have started and played a few blocks.
constexpr milliseconds kPlaying{2000};
constexpr int kAudiblePeak = 1000;
// Note 63, which "x" plays: 8.1757989 x 2^(74 / 12).
constexpr double kNote63Hz = 587.33;
// About 109 periods of note 63: a count of crossings tells it within 1%, and
// note 62 (554 Hz) or 64 (622 Hz) from it.
constexpr int64_t kStretch = 8192;
constexpr double kTolerance = 0.02;
constexpr double kPitchTolerance = 0.01;

// The program's environment: `server`'s, and, under AddressSanitizer, no
// leak check at exit. Each restart of the sound library unloads the ALSA
// plugins it loaded, with blocks their libraries keep for good, and once
// unloaded the leak check can no longer name them to leave them be.
std::vector<std::string> programEnvironment(std::vector<std::string> server) {
#if defined(__SANITIZE_ADDRESS__)
  server.emplace_back("ASAN_OPTIONS=abort_on_error=1:detect_leaks=0");
#endif
  return server;
}

// Picks output `key` and its first driver, whose list begins with `listed`,
// and lets it play.
void start(SynthProcess& synth, const std::string& key, const std::string& listed) {
  ASSERT_TRUE(synth.waitFor("Output Type\n" + kRule)) << synth.output();
  synth.type(key);
  ASSERT_TRUE(synth.waitFor(listed)) << synth.output();
  ASSERT_TRUE(synth.waitFor(kRule + kPress, synth.output().find(listed))) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();
  std::this_thread::sleep_for(kPlaying);
  // What the test tells of afterwards is its own doing, and told at once: a
  // loss at start (a late wake-up on a busy host, a slow sanitizer's build)
  // holds the next line back for 10 s, so the test waits until 10 s have
  // passed with no new loss.
  for (int quiet = 0; synth.output().find("Sound lost") != std::string::npos; ++quiet) {
    ASSERT_LT(quiet, 3) << "sound lost over and over from the start\n" << synth.output();
    const size_t before = synth.output().size();
    std::this_thread::sleep_for(milliseconds(kLossLineQuietMs));
    if (synth.output().find("Sound lost", before) == std::string::npos) {
      break;
    }
  }
}

// jack_rec recording the program's ports into `wav` for `seconds`, its ring
// some 5 s long so that a busy machine never makes it drop frames.
std::vector<std::string> recordPorts(const std::filesystem::path& wav, int seconds) {
  std::vector<std::string> command = {"jack_rec", "-f", wav.string(), "-d",
                                      std::to_string(seconds)};
  command.insert(command.end(), {"-b", "16", "-B", "262144", "synth:out_0", "synth:out_1"});
  return command;
}

void expectToldLost(SynthProcess& synth, size_t from) {
  EXPECT_TRUE(synth.waitFor("Sound lost: ", from, kToldWithinMs)) << synth.output();
}

// Kills the JACK server the program plays through; the loss is told.
void loseServer(JackServer& server, SynthProcess& synth) {
  const size_t before = synth.output().size();
  server.kill();
  expectToldLost(synth, before);
}

void expectBack(SynthProcess& synth, size_t from) {
  EXPECT_TRUE(synth.waitFor("Sound back after ", from, kBackWithinMs)) << synth.output();
}

// The program ends at once with the summary of what was lost, and the
// terminal is as it was; "." ends it so.
void expectEndedAtOnce(SynthProcess& synth, const PseudoTerminal& terminal) {
  const int status = synth.waitForExit(kEndsWithinMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
  EXPECT_NE(synth.output().find("Sound lost while playing: "), std::string::npos) << synth.output();
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

void expectQuitAtOnce(SynthProcess& synth, const PseudoTerminal& terminal) {
  synth.type(".");
  expectEndedAtOnce(synth, terminal);
}

TEST(SoundRecoveryTest, AKilledJackServerIsToldAndDoesNotHoldUpTheEnd) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, programEnvironment(server.environment()));
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  loseServer(server, synth);
  expectQuitAtOnce(synth, terminal);
}

// A JACK server killed and started again under its name gets the sound back:
// told on the console, and the note of "x" heard on the program's ports
// through the new server.
TEST(SoundRecoveryTest, AJackServerStartedAgainGetsTheSoundBack) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, programEnvironment(server.environment()));
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  const size_t before = synth.output().size();
  loseServer(server, synth);
  ASSERT_TRUE(server.start()) << server.log();
  expectBack(synth, before);

  // Five seconds of the program's ports, "x" after one.
  const std::filesystem::path wav = server.folder() / "back.wav";
  ChildProcess recorder(recordPorts(wav, 5), server.environment(),
                        (server.folder() / "jack_rec.log").string());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  synth.type("x");
  EXPECT_EQ(recorder.waitForExit(), 0) << server.folder().read("jack_rec.log");
  const std::optional<SoundFile> heard = readSoundFile(wav);
  ASSERT_TRUE(heard) << server.folder().read("jack_rec.log");
  // The note and its pitch over what played whole: a fill that comes late
  // (ThreadSanitizer's build) leaves gaps, which move neither.
  const auto note =
      listening::firstStretchAt(heard->samples, 0, kStretch, kNote63Hz, kTolerance, kAudiblePeak);
  ASSERT_TRUE(note) << "no stretch at " << kNote63Hz << " Hz after the server came back\n"
                    << synth.output();
  EXPECT_NEAR(listening::pitchNear(heard->samples, *note, kStretch, kNote63Hz), kNote63Hz,
              kNote63Hz * kPitchTolerance);
  expectQuitAtOnce(synth, terminal);
}

// Runs an X tool against `display` for at most ten seconds; its exit code.
// What it printed is in xtool.log in `folder`.
int runXTool(const VirtualDisplay& display, const PrivateFolder& folder,
             std::vector<std::string> command) {
  command.insert(command.begin(), {"timeout", "10"});
  ChildProcess tool(command, {"DISPLAY=" + display.name()}, (folder / "xtool.log").string());
  return tool.waitForExit();
}

// Escape in the window ends the program as "." does, the server gone or not.
TEST(SoundRecoveryTest, EscapeInTheWindowAfterTheJackServerIsKilledEndsAtOnce) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty());
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  std::vector<std::string> environment = server.environment();
  environment.insert(environment.end(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display.name()});
  PseudoTerminal terminal;
  SynthProcess synth(terminal, programEnvironment(environment));
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  ASSERT_EQ(runXTool(display, server.folder(),
                     {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^synth$"}),
            0)
      << server.folder().read("xtool.log");
  const std::string found = server.folder().read("xtool.log");
  const std::string window = found.substr(0, found.find('\n'));
  loseServer(server, synth);

  ASSERT_EQ(runXTool(display, server.folder(),
                     {"xdotool", "windowfocus", "--sync", window, "key", "Escape"}),
            0)
      << server.folder().read("xtool.log");
  expectEndedAtOnce(synth, terminal);
}

// Ctrl-Z takes the program's JACK client out of the server's graph before the
// program stops: the server goes on serving others all the while, and the
// sound goes on once the program is continued.
TEST(SoundRecoveryTest, CtrlZLeavesTheJackServerUsableAndTheSoundGoesOnAfter) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, programEnvironment(server.environment()));
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  synth.type("\x1a");
  ASSERT_EQ(synth.waitForStop(), SIGTSTP) << synth.output();
  // Longer than a JACK server waits on a client that does not answer.
  for (int second = 0; second < 6; ++second) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(server.run({"timeout", "5", "jack_lsp"}, "jack_lsp_stopped.log"))
        << "second " << second << "\n"
        << server.log();
  }
  [[maybe_unused]] const size_t continued = synth.output().size();
  const auto continuedAt = std::chrono::steady_clock::now();
  kill(synth.pid(), SIGCONT);
  const std::string raw = describe(rawInputSettings(terminal.initial()));
  EXPECT_TRUE(waitUntil([&] { return describe(terminal.settings()) == raw; }));

  // The device opens again at once: its ports are back in the server's graph
  // and connected to its playback within the bound the README states, and
  // one recording of them from then on hears the note of "x".
  bool back = false;
  while (!back && std::chrono::steady_clock::now() < continuedAt + kBackAfterContinuing) {
    back = server.run({"timeout", "5", "jack_lsp", "-c"}, "jack_lsp_continued.log") &&
           server.folder().read("jack_lsp_continued.log").find("synth:out_0\n   system:") !=
               std::string::npos;
  }
  ASSERT_TRUE(back) << "no connected ports within " << kBackAfterContinuing.count()
                    << " ms of continuing\n"
                    << server.folder().read("jack_lsp_continued.log") << synth.output();
  const std::filesystem::path wav = server.folder() / "after.wav";
  ChildProcess recorder(recordPorts(wav, 3), server.environment(),
                        (server.folder() / "jack_rec.log").string());
  std::this_thread::sleep_for(milliseconds(500));
  synth.type("x");
  EXPECT_EQ(recorder.waitForExit(), 0) << server.folder().read("jack_rec.log");
  const std::optional<SoundFile> heard = readSoundFile(wav);
  ASSERT_TRUE(heard) << server.folder().read("jack_rec.log");
  EXPECT_TRUE(
      listening::firstStretchAt(heard->samples, 0, kStretch, kNote63Hz, kTolerance, kAudiblePeak))
      << "no note of x after continuing\n"
      << synth.output();
#if !defined(__SANITIZE_THREAD__)
  // No block is lost after continuing. A late wake-up on a busy host may
  // leave JACK's period short once, told as an underflow; ThreadSanitizer's
  // build may fill too late after the device reopens to lose blocks.
  const std::string after = synth.output().substr(continued);
  for (size_t lost = after.find("Sound lost: "); lost != std::string::npos;
       lost = after.find("Sound lost: ", lost + 1)) {
    EXPECT_NE(after.substr(lost, after.find('\n', lost) - lost).find("blocks lost 0,"),
              std::string::npos)
        << after;
  }
#endif
  EXPECT_TRUE(server.run({"timeout", "5", "jack_lsp"}, "jack_lsp_after.log")) << server.log();

  synth.type(".");
  const int status = synth.waitForExit(kEndsWithinMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// What happens to the PulseAudio server, and whether the sound is to come
// back before the program ends.
struct PulseRow {
  const char* name;
  std::vector<std::string> lose;  // a pactl command; empty: the server is killed
  std::vector<std::string> bringBack;
  bool backBeforeQuitting;
};

class PulseRecoveryTest : public testing::TestWithParam<PulseRow> {};

TEST_P(PulseRecoveryTest, TheLossIsToldTheEndIsAtOnceAndTheSoundComesBack) {
  PulseServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, programEnvironment(server.environment()));
  ASSERT_NO_FATAL_FAILURE(
      start(synth, "1", "Direct Sound Driver list\n" + kRule + "1 - default\n"));
  const size_t before = synth.output().size();
  const PulseRow& row = GetParam();
  if (row.lose.empty()) {
    server.kill();
  } else {
    ChildProcess pactl(row.lose, server.environment(), (server.folder() / "lose.log").string());
    ASSERT_EQ(pactl.waitForExit(), 0) << server.folder().read("lose.log");
  }
  expectToldLost(synth, before);
  // The loss is told in the sound system's own words, never PortAudio's
  // word for any of them.
  EXPECT_EQ(synth.output().find("Unanticipated host error"), std::string::npos) << synth.output();
  if (row.backBeforeQuitting) {
    if (row.bringBack.empty()) {
      ASSERT_TRUE(server.start()) << server.log();
    } else {
      ChildProcess pactl(row.bringBack, server.environment(),
                         (server.folder() / "back.log").string());
      ASSERT_EQ(pactl.waitForExit(), 0) << server.folder().read("back.log");
    }
    expectBack(synth, before);
  }
  expectQuitAtOnce(synth, terminal);
}

const std::vector<std::string> kSuspend = {"pactl", "suspend-sink", PulseServer::kSink, "1"};
const std::vector<std::string> kResume = {"pactl", "suspend-sink", PulseServer::kSink, "0"};

INSTANTIATE_TEST_SUITE_P(Servers, PulseRecoveryTest,
                         testing::Values(PulseRow{"SinkSuspended", kSuspend, {}, false},
                                         PulseRow{"SinkSuspendedThenResumed", kSuspend, kResume,
                                                  true},
                                         PulseRow{"ServerKilledThenStartedAgain", {}, {}, true}),
                         RowName());

// Which server the program plays through while it is held still.
struct HeldServerRow {
  const char* name;
  bool jack;  // JACK; otherwise PulseAudio
};

void PrintTo(const HeldServerRow& row, std::ostream* os) {
  *os << row.name;
}

class CtrlZWithTheServerHeldTest : public testing::TestWithParam<HeldServerRow> {};

// Ctrl-Z while the server answers nothing (SIGSTOP): each call that waits on
// it as the device closes is left behind on a bounded call's thread, still
// there when SIGCONT comes. Every thread but the main one holds the signals
// the program handles off, so the handlers run on the main thread alone; the
// program goes on and ends at "." with code 0, which under ThreadSanitizer
// also says that it reported no race.
TEST_P(CtrlZWithTheServerHeldTest, OnlyTheMainThreadTakesTheSignalsWhileABoundedCallWaits) {
  std::unique_ptr<JackServer> jack;
  std::unique_ptr<PulseServer> pulse;
  if (GetParam().jack) {
    jack = std::make_unique<JackServer>();
    ASSERT_TRUE(jack->ready()) << jack->log();
  } else {
    pulse = std::make_unique<PulseServer>();
    ASSERT_TRUE(pulse->ready()) << pulse->log();
  }
  const auto signalServer = [&](int signalNumber) {
    jack ? jack->signal(signalNumber) : pulse->signal(signalNumber);
  };
  // The server goes on again whatever happens, and a JACK server is ended
  // only once it serves again, done with the clients the program left:
  // ended before then, it would leave its entry in the machine's registry.
  const std::shared_ptr<void> goesOn(nullptr, [&](void*) {
    signalServer(SIGCONT);
    if (jack) {
      jack->run({"timeout", "5", "jack_lsp"}, "jack_lsp_at_end.log");
    }
  });

  PseudoTerminal terminal;
  SynthProcess synth(terminal,
                     programEnvironment(jack ? jack->environment() : pulse->environment()));
  if (jack) {
    ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  } else {
    ASSERT_NO_FATAL_FAILURE(
        start(synth, "1", "Direct Sound Driver list\n" + kRule + "1 - default\n"));
  }
  signalServer(SIGSTOP);
  synth.type("\x1a");
  ASSERT_EQ(synth.waitForStop(), SIGTSTP) << synth.output();

  const std::vector<ThreadSignals> threads = threadSignals(synth.pid());
  EXPECT_TRUE(std::any_of(threads.begin(), threads.end(), [](const ThreadSignals& thread) {
    return thread.name == "bounded call";
  })) << "no call left waiting on the server";
  for (const ThreadSignals& thread : threads) {
    if (thread.tid != synth.pid()) {
      EXPECT_EQ(letThrough(thread, handledSignals()), "")
          << thread.name << " (" << thread.tid << ")";
    }
  }

  kill(synth.pid(), SIGCONT);
  const std::string raw = describe(rawInputSettings(terminal.initial()));
  EXPECT_TRUE(waitUntil([&] { return describe(terminal.settings()) == raw; }))
      << "not raw again once continued";
  signalServer(SIGCONT);
  synth.type(".");
  const int status = synth.waitForExit(kEndsWithinMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
  if (jack) {
    EXPECT_TRUE(jack->run({"timeout", "5", "jack_lsp"}, "jack_lsp.log")) << jack->log();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, CtrlZWithTheServerHeldTest,
                         testing::Values(HeldServerRow{"Jack", true},
                                         HeldServerRow{"PulseAudio", false}),
                         RowName());

}  // namespace
