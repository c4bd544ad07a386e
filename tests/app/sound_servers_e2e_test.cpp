// The real synth program through the sound servers people run, each started
// by the test in a private folder and ended by it: PulseAudio and PipeWire,
// reached through ALSA's "default" device and the pulse plugin, and JACK, at
// 44100 Hz and at 48000 Hz, alone and as PipeWire's, and ALSA's device on a
// JACK server at 48000 Hz. What the program plays is recorded from the server
// at the server's rate, and "x" is heard as note 63.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/raw_input.h"
#include "support/child_process.h"
#include "support/jack_server.h"
#include "support/listening.h"
#include "support/pipe_recording.h"
#include "support/pipewire_server.h"
#include "support/program_promises.h"
#include "support/pulse_server.h"
#include "support/sound_file.h"
#include "support/synth_process.h"

namespace {

using std::chrono::milliseconds;

constexpr int kRate = 44100;
// Note 63: 8.1757989 x 2^(74 / 12).
constexpr double kNote63Hz = 587.33;
// A block of frames: about 109 periods of note 63, so a count of crossings
// tells it within 1%, and note 62 (554 Hz) or 64 (622 Hz) from it.
constexpr int64_t kStretch = 8192;
constexpr double kTolerance = 0.02;
// The pitch from the first to the last crossing of half a stretch (some 50
// periods) within the stretch found.
constexpr double kPitchTolerance = 0.01;
constexpr int kAudiblePeak = 1000;
// Seconds; far more than a key takes to be heard, but a build with sanitizers
// is slow to fill its first blocks.
constexpr int kHeardWithin = 3;

const std::string kRule = "---------------------------------------------------------\n";
const std::string kPress = "Press a corresponding number or ESC to quit\n";

// Picks output `key`, then driver `driver` (a menu key) of its list, which
// must begin with `listed`.
void start(SynthProcess& synth, const std::string& key, const std::string& listed,
           const std::string& driver = "1") {
  ASSERT_TRUE(synth.waitFor("Output Type\n" + kRule)) << synth.output();
  synth.type(key);
  ASSERT_TRUE(synth.waitFor(listed)) << synth.output();
  ASSERT_TRUE(synth.waitFor(kRule + kPress, synth.output().find(listed))) << synth.output();
  synth.type(driver);
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();
}

// The menu key of the driver named `name` in the list of output `key`; empty
// when it is not listed.
std::string driverKey(SynthProcess& synth, const std::string& key, const std::string& name) {
  if (!synth.waitFor("Output Type\n" + kRule)) {
    return "";
  }
  synth.type(key);
  if (!synth.waitFor(" Driver list\n") ||
      !synth.waitFor(kRule + kPress, synth.output().find(" Driver list\n"))) {
    return "";
  }
  const std::string& output = synth.output();
  const size_t line = output.find(" - " + name + "\n");
  const size_t start = output.rfind('\n', line);
  return line == std::string::npos ? "" : output.substr(start + 1, line - start - 1);
}

void quit(SynthProcess& synth) {
  synth.type(".");
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
}

// Plays through ALSA's "default" device to the server's null sink, records
// its monitor, and hears "x" after the first note.
void hearTheNoteOfXOnTheMonitor(const SinkServer& server) {
  PipeRecording recording(SinkServer::recordMonitor(), server.environment(),
                          (server.folder() / "parec.log").string());
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server.environment());
  ASSERT_NO_FATAL_FAILURE(
      start(synth, "1", "Direct Sound Driver list\n" + kRule + "1 - default\n"));

  // The first note plays by itself; then "x".
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!listening::firstSoundingFrame(recording.samples(), 0) &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(listening::firstSoundingFrame(recording.samples(), 0))
      << "nothing heard from the sink's monitor\n"
      << server.folder().read("parec.log") << synth.output();
  const int64_t pressed = recording.frames();
  synth.type("x");
  while (recording.frames() < pressed + kHeardWithin * kRate + kStretch &&
         std::chrono::steady_clock::now() < giveUp + std::chrono::seconds(10)) {
    std::this_thread::sleep_for(milliseconds(20));
    synth.output();
  }
  quit(synth);
  // A server that plays is never taken for one that stopped.
  EXPECT_EQ(synth.output().find("the device stopped taking sound"), std::string::npos)
      << synth.output();

  const std::vector<int16_t> samples = recording.samples();
  const auto heard =
      listening::firstStretchAt(samples, pressed, kStretch, kNote63Hz, kTolerance, kAudiblePeak);
  ASSERT_TRUE(heard) << "no stretch at " << kNote63Hz << " Hz after the key\n" << synth.output();
  EXPECT_LT(*heard - pressed, kHeardWithin * kRate);
  EXPECT_NEAR(listening::pitchNear(samples, *heard, kStretch, kNote63Hz, kRate), kNote63Hz,
              kNote63Hz * kPitchTolerance);
}

// Records the program's JACK ports (by default its own client's, named for it)
// for three seconds at the server's rate, "x" after one, and hears note 63 in
// them.
void hearTheNoteOfXOnJackPorts(SynthProcess& synth, const std::vector<std::string>& environment,
                               const PrivateFolder& folder, int rate,
                               const std::vector<std::string>& ports = {"synth:out_0",
                                                                        "synth:out_1"}) {
  const std::filesystem::path wav = folder / "synth.wav";
  // A ring of some 5 s, so that a busy machine never makes jack_rec drop frames.
  std::vector<std::string> command = {"jack_rec", "-f", wav.string(), "-d",    "3",
                                      "-b",       "16", "-B",         "262144"};
  command.insert(command.end(), ports.begin(), ports.end());
  ChildProcess recorder(command, environment, (folder / "jack_rec.log").string());
  std::this_thread::sleep_for(milliseconds(1000));
  synth.type("x");
  EXPECT_EQ(recorder.waitForExit(), 0) << folder.read("jack_rec.log");
  quit(synth);

  const std::optional<SoundFile> recorded = readSoundFile(wav);
  ASSERT_TRUE(recorded) << folder.read("jack_rec.log");
  const std::vector<int16_t>& samples = recorded->samples;
  ASSERT_GT(samples.size(), 2u * rate) << folder.read("jack_rec.log");
  const int64_t stretch = kStretch * rate / kRate;
  const auto heard =
      listening::firstStretchAt(samples, 0, stretch, kNote63Hz, kTolerance, kAudiblePeak, rate);
  ASSERT_TRUE(heard) << "no stretch at " << kNote63Hz << " Hz in the recording";
  EXPECT_NEAR(listening::pitchNear(samples, *heard, stretch, kNote63Hz, rate), kNote63Hz,
              kNote63Hz * kPitchTolerance);
}

TEST(SoundServerTest, PulseAudioPlaysTheNoteOfX) {
  PulseServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  hearTheNoteOfXOnTheMonitor(server);
}

TEST(SoundServerTest, PipeWirePlaysTheNoteOfX) {
  PipeWireServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  hearTheNoteOfXOnTheMonitor(server);
}

// The stream stays at 44100 Hz; a server at another rate gets it converted.
class JackServerTest : public testing::TestWithParam<int> {};

TEST_P(JackServerTest, ListsADriverAndPlaysTheNoteOfX) {
  JackServer server(GetParam());
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server.environment());
  // Output 3 is JACK: its drivers are the server's clients with playback ports.
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));
  hearTheNoteOfXOnJackPorts(synth, server.environment(), server.folder(), server.rate());
}

INSTANTIATE_TEST_SUITE_P(Rates, JackServerTest, testing::Values(44100, 48000),
                         [](const testing::TestParamInfo<int>& row) {
                           return "At" + std::to_string(row.param) + "Hz";
                         });

// A JACK client of PipeWire's (what pw-jack runs), at PipeWire's 48000 Hz.
TEST(SoundServerTest, JackThroughPipeWirePlaysTheNoteOfX) {
  PipeWireServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server.jackClientEnvironment());
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - "));
  hearTheNoteOfXOnJackPorts(synth, server.jackClientEnvironment(), server.folder(), 48000);
}

// ALSA's "jack" device plays at the JACK server's rate and no other, as a card
// without 44100 Hz: the program opens it at that rate and converts.
TEST(SoundServerTest, AlsaDeviceWithout44100HzPlaysTheNoteOfX) {
  JackServer server(48000);
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server.environment());
  const std::string key = driverKey(synth, "1", "jack");
  ASSERT_FALSE(key.empty()) << synth.output();
  synth.type(key);
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();

  // The device's ports, named for the program.
  ASSERT_TRUE(server.run({"timeout", "10", "jack_lsp"}, "jack_lsp.log"));
  std::vector<std::string> ports;
  std::istringstream listed(server.folder().read("jack_lsp.log"));
  for (std::string port; std::getline(listed, port);) {
    if (port.starts_with("synth") && port.find(":out_") != std::string::npos) {
      ports.push_back(port);
    }
  }
  ASSERT_EQ(ports.size(), 2u) << server.folder().read("jack_lsp.log");
  hearTheNoteOfXOnJackPorts(synth, server.environment(), server.folder(), server.rate(), ports);
}

// Every file in the machine's JACK metadata database, which every JACK client
// of this user opens in /dev/shm, one after the other; nothing when the
// folder or one of its files cannot be read.
std::optional<std::string> jackDatabaseText() {
  const std::filesystem::path folder = "/dev/shm/jack_db-" + std::to_string(getuid());
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  if (error) {
    return std::nullopt;
  }
  std::string text;
  for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    std::ifstream file(entry->path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
      return std::nullopt;
    }
  }
  if (error) {
    return std::nullopt;
  }
  return text;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Started with standard output closed (`synth >&-`), the program prints
// nothing into the JACK database that its JACK client opens: the database
// files never take descriptor 1, and another client still connects.
TEST(SoundServerTest, JackWithStandardOutputClosedLeavesTheDatabaseAlone) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  // The server has opened the database: there is something to compare.
  const std::optional<std::string> before = jackDatabaseText();
  ASSERT_TRUE(before) << "cannot read the JACK database";
  ASSERT_FALSE(before->empty()) << "no JACK database";
  PseudoTerminal terminal;
  SynthLaunch launch{.environment = server.environment(), .closed = {1}};
  SynthProcess synth(terminal, launch);
  // No menu to wait for: the keys go in once the terminal is raw. Output 3
  // is JACK, its first driver the server's playback ports.
  const std::string raw = describe(rawInputSettings(terminal.initial()));
  for (int waited = 0; waited < kPatienceMs && describe(terminal.settings()) != raw; waited += 10) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  synth.type("31");
  // Playing once its ports are there.
  bool playing = false;
  for (int waited = 0; waited < kPatienceMs && !playing; waited += 100) {
    std::this_thread::sleep_for(milliseconds(100));
    playing = server.run({"timeout", "10", "jack_lsp"}, "jack_lsp.log") &&
              server.folder().read("jack_lsp.log").find("synth:out_0") != std::string::npos;
  }
  ASSERT_TRUE(playing) << server.folder().read("jack_lsp.log") << synth.output();
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(synth.pid()) + "/fd/1", error),
            "/dev/null");
  // Each key prints its status report.
  synth.type("x+c7");
  std::this_thread::sleep_for(milliseconds(300));
  synth.type(".");
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();

  EXPECT_TRUE(server.run({"timeout", "10", "jack_lsp"}, "jack_lsp_after.log"))
      << server.folder().read("jack_lsp_after.log");
  EXPECT_NE(server.folder().read("jack_lsp_after.log").find("system:playback_1"), std::string::npos)
      << server.folder().read("jack_lsp_after.log");
  const std::optional<std::string> after = jackDatabaseText();
  ASSERT_TRUE(after) << "cannot read the JACK database";
  for (const char* printed : {"Driver list", "Note ["}) {
    EXPECT_EQ(count(*after, printed), count(*before, printed)) << "printed into the database";
  }
}

}  // namespace
