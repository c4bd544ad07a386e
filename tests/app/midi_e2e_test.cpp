// The real program played through MIDI from JACK servers the tests start
// (jackd on its dummy backend, and PipeWire through its JACK library): a
// sequencer's note heard while held and again at its next note-on, a MIDI
// keyboard that appears while the program plays, controllers and a program
// change, no server at all, a server killed and started again under a
// program playing through ALSA, and a dense MIDI stream while keys are
// typed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_config.h"
#include "support/child_process.h"
#include "support/jack_server.h"
#include "support/listening.h"
#include "support/midi_source.h"
#include "support/pipewire_server.h"
#include "support/private_folder.h"
#include "support/program_promises.h"
#include "support/sound_file.h"
#include "support/synth_process.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

constexpr int64_t kRate = 44100;
// Note 63, which MIDI note 74 plays: 8.1757989 x 2^(74 / 12).
constexpr double kNote74Hz = 587.33;
// About 109 periods of note 63: a count of crossings tells it within 1%, and
// note 62 (554 Hz), the highest auto-play plays, from it.
constexpr int64_t kStretch = 8192;
constexpr double kTolerance = 0.02;
constexpr int kAudiblePeak = 500;

double noteHz(int note) {
  return 8.1757989 * std::pow(2.0, (note + 11) / 12.0);
}

// Chooses the silent output (or ALSA's default device with `alsa`) and waits
// until the program plays.
void start(SynthProcess& synth, bool alsa = false) {
  ASSERT_TRUE(synth.waitFor("4 - NoSound\n")) << synth.output();
  synth.type(alsa ? "1" : "4");
  ASSERT_TRUE(synth.waitFor(alsa ? "1 - default\n" : "1 - NoSound\n")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor(kLastHelpLine)) << synth.output();
}

void expectExitsAtOnce(SynthProcess& synth) {
  synth.type(".");
  const int status = synth.waitForExit(kEndsWithinMs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth.output();
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

int64_t framesIn(const std::filesystem::path& file, int64_t header) {
  std::error_code ignored;
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file, ignored));
  return ignored ? 0 : std::max<int64_t>(0, bytes - header) / 4;
}

// The first stretch from `from` on that sounds one of the notes auto-play
// plays (53 to 62).
std::optional<int64_t> firstAutoPlayNote(const listening::Recording& take, int64_t from) {
  std::optional<int64_t> first;
  for (int n = 53; n <= 62; ++n) {
    const auto at =
        listening::firstStretchAt(take, from, kStretch, noteHz(n), kTolerance, kAudiblePeak);
    if (at && (!first || *at < *first)) {
      first = at;
    }
  }
  return first;
}

// What the take holds of a note held and released, then pressed again: the
// MIDI note, then auto-play's note, then the MIDI note again, in this order,
// each over a whole stretch. Fills that come late move where each is heard,
// not their order.
void expectNoteReleasedAndPlayedAgain(const listening::Recording& take) {
  const auto held =
      listening::firstStretchAt(take, 0, kStretch, kNote74Hz, kTolerance, kAudiblePeak);
  ASSERT_TRUE(held) << "MIDI note 74 was never heard";
  const auto autoPlay = firstAutoPlayNote(take, *held + kStretch);
  ASSERT_TRUE(autoPlay) << "no auto-play note after the note-off at frame " << *held;
  const auto again =
      listening::firstStretchAt(take, *autoPlay, kStretch, kNote74Hz, kTolerance, kAudiblePeak);
  EXPECT_TRUE(again) << "MIDI note 74 was not heard again after frame " << *autoPlay;
}

// jack_midiseq plays MIDI note 74 for 0.6 s of every 2.5 s; the program
// records what it plays on the silent output for 6 s.
void playTheSequencedNote(const std::vector<std::string>& environment, const PrivateFolder& folder,
                          int serverRate) {
  const std::string loop = std::to_string(serverRate * 5 / 2);
  const std::string held = std::to_string(serverRate * 6 / 10);
  ChildProcess sequencer({"jack_midiseq", "midiseq", loop, "0", "74", held}, environment,
                         (folder / "midiseq.log").string());
  const std::filesystem::path take = folder / "take.wav";
  PseudoTerminal terminal;
  SynthLaunch launch{.environment = environment,
                     .arguments = {"--midi=midiseq:out", "--record", take.string()}};
  SynthProcess synth(terminal, launch);
  ASSERT_NO_FATAL_FAILURE(start(synth));
  ASSERT_TRUE(synth.waitFor("MIDI: input synth:midi_in, from midiseq:out, every channel\n"))
      << synth.output();
  ASSERT_TRUE(synth.waitFor("MIDI: connected midiseq:out\n")) << synth.output();
  const int64_t connectedAt = framesIn(take, 0);
  ASSERT_TRUE(waitUntil([&] { return framesIn(take, 0) > connectedAt + 6 * kRate; }))
      << synth.output();
  expectExitsAtOnce(synth);

  const std::optional<SoundFile> recorded = readSoundFile(take);
  ASSERT_TRUE(recorded);
  expectNoteReleasedAndPlayedAgain(recorded->samples);
}

TEST(MidiTest, ASequencedNoteSoundsWhileHeldStopsAtItsNoteOffAndSoundsAgain) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  playTheSequencedNote(server.environment(), server.folder(), server.rate());
}

// The same through PipeWire's JACK library (what pw-jack runs), at
// PipeWire's 48000 Hz.
TEST(MidiTest, ASequencedNoteSoundsThroughPipeWiresJack) {
  PipeWireServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  playTheSequencedNote(server.jackClientEnvironment(), server.folder(), 48000);
}

// A MIDI keyboard plugged in while the program plays: a port flagged as a
// device's appears, the input connects to it, and its note plays.
TEST(MidiTest, APhysicalPortThatAppearsWhilePlayingIsConnectedAndPlays) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  PseudoTerminal terminal;
  SynthProcess synth(terminal,
                     SynthLaunch{.environment = server.environment(), .arguments = {"--midi"}});
  ASSERT_NO_FATAL_FAILURE(start(synth));
  ASSERT_TRUE(
      synth.waitFor("MIDI: input synth:midi_in, from every physical MIDI port, every channel\n"))
      << synth.output();

  MidiSource keyboard("keyboard", true, server.environment(),
                      (server.folder() / "keyboard.log").string());
  ASSERT_TRUE(keyboard.ready()) << server.folder().read("keyboard.log");
  ASSERT_TRUE(synth.waitFor("MIDI: connected keyboard:out\n")) << synth.output();
  ASSERT_TRUE(keyboard.waitConnected());
  // The server plays a new connection from a period it does not tell, later
  // under ThreadSanitizer than the source's port shows it: a note pressed
  // before is lost, as from a real keyboard, so the key is pressed again
  // until one is played. That every note sent over a connection in play
  // arrives, the other tests hold.
  const size_t before = synth.output().size();
  EXPECT_TRUE(waitUntil([&] {
    keyboard.send("90 4a 40");
    return synth.waitFor("Note [63] -> ", before, 200);
  })) << synth.output();
  expectExitsAtOnce(synth);
}

// Controllers, a program change and all notes off from a port named on the
// command line: the attack controller's value in the status report, the
// program's square wave heard (a third of every cycle at 0), and the gate
// closed at all notes off, which auto-play answers at once.
TEST(MidiTest, ControllersAndAProgramChangeActAsTheirKeysDo) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  MidiSource source("player", false, server.environment(),
                    (server.folder() / "player.log").string());
  ASSERT_TRUE(source.ready()) << server.folder().read("player.log");
  const std::filesystem::path take = server.folder() / "take.wav";
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = server.environment(),
                                           .arguments = {"--midi=player:out", "--midi-channel=2",
                                                         "--record", take.string()}});
  ASSERT_NO_FATAL_FAILURE(start(synth));
  ASSERT_TRUE(synth.waitFor("MIDI: connected player:out\n")) << synth.output();
  ASSERT_TRUE(source.waitConnected());

  // Attack time at 5, on channel 2: 500; the same on channel 1 is not ours.
  size_t from = synth.output().size();
  ASSERT_TRUE(source.send("b0 49 07"));
  ASSERT_TRUE(source.send("b1 49 05"));
  ASSERT_TRUE(synth.waitFor("VCA [500.000000][2400.000000] \n", from)) << synth.output();
  EXPECT_EQ(synth.output().find("VCA [700.000000]"), std::string::npos) << synth.output();

  // Program 4, the square wave, then note 74 held.
  ASSERT_TRUE(source.send("c1 03"));
  from = synth.output().size();
  ASSERT_TRUE(source.send("91 4a 40"));
  ASSERT_TRUE(synth.waitFor("Note [63] -> ", from)) << synth.output();
  const int64_t playedAt = framesIn(take, 0);
  ASSERT_TRUE(waitUntil([&] { return framesIn(take, 0) > playedAt + kRate / 2; }));

  // All notes off: the gate closes, and the auto-play check of the same pass
  // answers it right after the report.
  from = synth.output().size();
  ASSERT_TRUE(source.send("b1 7b 00"));
  EXPECT_TRUE(synth.waitFor("VCA [500.000000][2400.000000] \nMIAM\n", from)) << synth.output();
  expectExitsAtOnce(synth);

  const std::optional<SoundFile> recorded = readSoundFile(take);
  ASSERT_TRUE(recorded);
  const auto at = listening::firstStretchAt(recorded->samples, 0, kStretch, kNote74Hz, kTolerance,
                                            kAudiblePeak, kRate, listening::Gaps::kNone);
  ASSERT_TRUE(at) << "MIDI note 74 was never heard";
  const listening::Sound left = listening::leftChannel(recorded->samples, *at, kStretch);
  const auto zeros = std::count(left.begin(), left.end(), int16_t{0});
  EXPECT_NEAR(static_cast<double>(zeros) / kStretch, 1.0 / 3.0, 0.05)
      << "not the three-level square wave";
}

// Without a server: one line, and the keys play; no line more at the tries
// that follow, every 2 s.
TEST(MidiTest, WithoutAServerItSaysSoOnceAndPlaysFromTheKeys) {
  PrivateFolder folder("synth_midi");
  std::filesystem::create_directories(folder / "runtime");
  std::filesystem::create_directories(folder / "home");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  PseudoTerminal terminal;
  SynthProcess synth(
      terminal,
      SynthLaunch{.environment = {"JACK_DEFAULT_SERVER=synth_test_none_" + std::to_string(getpid()),
                                  "JACK_NO_START_SERVER=1", "HOME=" + (folder / "home").string(),
                                  "XDG_RUNTIME_DIR=" + (folder / "runtime").string()},
                  .arguments = {"--midi"}});
  ASSERT_NO_FATAL_FAILURE(start(synth));
  ASSERT_TRUE(
      synth.waitFor("MIDI: no JACK server: none answers; the keys play, and MIDI starts "
                    "with a server\n"))
      << synth.output();
  std::this_thread::sleep_for(milliseconds(4500));
  const size_t before = synth.output().size();
  synth.type("x");
  EXPECT_TRUE(synth.waitFor("Note [63] -> ", before)) << synth.output();
  EXPECT_EQ(count(synth.output(), "\nMIDI"), 1u) << synth.output();
  EXPECT_EQ(count(synth.output(), "Cannot connect"), 0u) << synth.output();
  expectExitsAtOnce(synth);
}

// A JACK server killed under a program that plays through ALSA (into a
// file): the sound goes on, the loss of MIDI is told once, and the input
// comes back with the server; "." still ends it at once.
TEST(MidiTest, AKilledServerIsToldOnceTheSoundGoesOnAndMidiComesBack) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  const std::filesystem::path capture = server.folder() / "capture.raw";
  {
    std::ofstream config(server.folder() / "asound.conf");
    config << alsaFileDevice("!default", capture);
  }
  std::vector<std::string> environment = server.environment();
  environment.push_back("ALSA_CONFIG_PATH=" + (server.folder() / "asound.conf").string());
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = environment, .arguments = {"--midi"}});
  ASSERT_NO_FATAL_FAILURE(start(synth, true));
  ASSERT_TRUE(synth.waitFor("MIDI: input synth:midi_in")) << synth.output();

  size_t from = synth.output().size();
  server.kill();
  ASSERT_TRUE(synth.waitFor("MIDI lost: the JACK server went away\n", from)) << synth.output();
  const int64_t lostAt = framesIn(capture, 0);
  EXPECT_TRUE(waitUntil([&] { return framesIn(capture, 0) > lostAt + 3 * kRate; }))
      << "the sound stopped with the server";
  EXPECT_EQ(count(synth.output(), "MIDI lost"), 1u) << synth.output();
  EXPECT_EQ(count(synth.output(), "Sound lost"), 0u) << synth.output();

  from = synth.output().size();
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_TRUE(synth.waitFor("MIDI back after ", from, kBackWithinMs)) << synth.output();
  from = synth.output().size();
  server.kill();
  EXPECT_TRUE(synth.waitFor("MIDI lost: the JACK server went away\n", from)) << synth.output();
  expectExitsAtOnce(synth);
}

// A MIDI stream of 1000 events a second (notes, controllers, programs)
// while keys are typed: what JACK's thread hands to the main thread races
// nothing (the ThreadSanitizer build ends the program with an error on a
// race), and the program ends at once.
TEST(MidiTest, ADenseStreamWhileKeysAreTypedEndsCleanly) {
  JackServer server;
  ASSERT_TRUE(server.ready()) << server.log();
  MidiSource source("stream", false, server.environment(),
                    (server.folder() / "stream.log").string());
  ASSERT_TRUE(source.ready()) << server.folder().read("stream.log");
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = server.environment(),
                                           .arguments = {"--midi=stream:out"}});
  ASSERT_NO_FATAL_FAILURE(start(synth));
  ASSERT_TRUE(synth.waitFor("MIDI: connected stream:out\n")) << synth.output();
  ASSERT_TRUE(source.waitConnected());
  source.stream(1000);
  const std::string keys = "xazsq+rf7ty,;:=cvbn";
  for (int round = 0; round < 6; ++round) {
    for (const char key : keys) {
      synth.type(std::string(1, key));
      std::this_thread::sleep_for(milliseconds(25));
    }
  }
  EXPECT_EQ(count(synth.output(), "dropped"), 0u) << synth.output();
  expectExitsAtOnce(synth);
}

}  // namespace
