// The real synth program through the sound servers people run, each started
// by the test in a private folder and ended by it: PulseAudio, reached through
// ALSA's "default" device and the pulse plugin, and JACK. What the program
// plays is recorded from the server, and "x" is heard as note 63.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
