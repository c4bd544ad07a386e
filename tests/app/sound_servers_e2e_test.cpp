// The real synth program through the sound servers people run, each started
// by the test in a private folder and ended by it: PulseAudio, reached through
// ALSA's "default" device and the pulse plugin, and JACK. What the program
// plays is recorded from the server, and "x" is heard as note 63.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/raw_input.h"
#include "support/child_process.h"
#include "support/jack_server.h"
#include "support/listening.h"
#include "support/pipe_recording.h"
#include "support/pulse_server.h"
#include "support/synth_process.h"
#include "support/wav_file.h"

namespace {

using std::chrono::milliseconds;

constexpr int kRate = 44100;
// Note 63: 8.1757989 x 2^(74 / 12).
constexpr double kNote63Hz = 587.33;
// A block of frames: about 109 periods of note 63, so a count of crossings
// tells it within 1%, and note 62 (554 Hz) or 64 (622 Hz) from it.
constexpr int64_t kStretch = 8192;
constexpr double kTolerance = 0.02;
constexpr int kAudiblePeak = 1000;
// Seconds; far more than a key takes to be heard, but a build with sanitizers
// is slow to fill its first blocks.
constexpr int kHeardWithin = 3;

const std::string kRule = "---------------------------------------------------------\n";
const std::string kPress = "Press a corresponding number or ESC to quit\n";
const std::string kLastHelpLine = "[wxcvbn,;] pour les notes (foireuxmaismarche)\n";

// Picks output `key`, then the first driver of its list, which must begin
// with `listed`.
void start(SynthProcess& synth, const std::string& key, const std::string& listed) {
  ASSERT_TRUE(synth.waitFor("Output Type\n" + kRule)) << synth.output();
  synth.type(key);
  ASSERT_TRUE(synth.waitFor(listed)) << synth.output();
  ASSERT_TRUE(synth.waitFor(kRule + kPress, synth.output().find(listed))) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();
}

void quit(SynthProcess& synth) {
  synth.type(".");
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
}

TEST(SoundServerTest, PulseAudioPlaysTheNoteOfX) {
  PulseServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PipeRecording recording({"parec", "--device", PulseServer::kMonitor, "--raw", "--format=s16le",
                           "--rate=44100", "--channels=2"},
                          server.environment(), (server.folder() / "parec.log").string());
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

  const std::vector<int16_t> samples = recording.samples();
  const auto heard =
      listening::firstStretchAt(samples, pressed, kStretch, kNote63Hz, kTolerance, kAudiblePeak);
  ASSERT_TRUE(heard) << "no stretch at " << kNote63Hz << " Hz after the key\n" << synth.output();
  EXPECT_LT(*heard - pressed, kHeardWithin * kRate);
}

TEST(SoundServerTest, JackListsADriverAndPlaysTheNoteOfX) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server.environment());
  // Output 3 is JACK: its drivers are the server's clients with playback ports.
  ASSERT_NO_FATAL_FAILURE(start(synth, "3", "ASIO Driver list\n" + kRule + "1 - system\n"));

  // The program's own ports, recorded for three seconds; "x" after one.
  const std::filesystem::path wav = server.folder() / "synth.wav";
  ChildProcess recorder(
      {"jack_rec", "-f", wav.string(), "-d", "3", "-b", "16", "PortAudio:out_0", "PortAudio:out_1"},
      server.environment(), (server.folder() / "jack_rec.log").string());
  std::this_thread::sleep_for(milliseconds(1000));
  synth.type("x");
  EXPECT_EQ(recorder.waitForExit(), 0) << server.folder().read("jack_rec.log");
  quit(synth);

  const std::vector<int16_t> samples = readWavSamples(wav);
  ASSERT_GT(samples.size(), 2u * kRate) << server.folder().read("jack_rec.log");
  EXPECT_TRUE(listening::firstStretchAt(samples, 0, kStretch, kNote63Hz, kTolerance, kAudiblePeak))
      << "no stretch at " << kNote63Hz << " Hz in the recording";
}

// Every file in the machine's JACK metadata database, which every JACK client
// of this user opens in /dev/shm, one after the other.
std::string jackDatabaseText() {
  std::string text;
  const std::filesystem::path folder = "/dev/shm/jack_db-" + std::to_string(getuid());
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::ifstream file(entry.path(), std::ios::binary);
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
  const std::string before = jackDatabaseText();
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
    playing = server.run({"jack_lsp"}, "jack_lsp.log") &&
              server.folder().read("jack_lsp.log").find("PortAudio:out_0") != std::string::npos;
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

  EXPECT_TRUE(server.run({"jack_lsp"}, "jack_lsp_after.log"))
      << server.folder().read("jack_lsp_after.log");
  EXPECT_NE(server.folder().read("jack_lsp_after.log").find("system:playback_1"), std::string::npos)
      << server.folder().read("jack_lsp_after.log");
  const std::string after = jackDatabaseText();
  for (const char* printed : {"Driver list", "Note ["}) {
    EXPECT_EQ(count(after, printed), count(before, printed)) << "printed into the database";
  }
}

}  // namespace
