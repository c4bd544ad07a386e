// Key-to-sound latency of the real synth program through a PulseAudio (or,
// with --pipewire, a PipeWire) server of its own: the program plays on ALSA's
// "default" device, which the pulse plugin routes to the server's null sink,
// and the sink's monitor is recorded with parec as it plays. osc1 is silenced ("s" a hundred
// times), then at a random moment raised again ("z" a hundred times, with "x" to start a note at
// once); the time from those keys to the first sample that is not 0 in the recording is one
// measure.
//
// With --midi it measures MIDI too, in turn with the keys in the same run: the
// program plays from the port of a JACK client of the bench's own (a jackd
// on its dummy backend beside PulseAudio, or PipeWire's own JACK), and a
// MIDI note-on with the volume raised (controller 7 at 100, note 74 in one
// period) is timed from the start of the JACK period that carried it.
//
//   latency [--pipewire] [--midi] [presses]      (default 12)
//
// SYNTH_PROGRAM names the program; by default the one of this build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_format.h"
#include "support/jack_server.h"
#include "support/listening.h"
#include "support/midi_source.h"
#include "support/pipe_recording.h"
#include "support/pipewire_server.h"
#include "support/pulse_server.h"
#include "support/synth_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = kMixRate;
constexpr auto kSilenceShown = milliseconds(400);  // of 0s in the recording
constexpr auto kLongest = std::chrono::seconds(3);

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

int64_t frameAt(const PipeRecording& recording, Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t - recording.origin()).count() *
         kRate / 1'000'000'000;
}

// Types the keys and waits until the recording has been silent for a while.
bool silence(SynthProcess& synth, const PipeRecording& recording) {
  synth.type(std::string(100, 's'));
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < giveUp) {
    synth.output();
    const std::vector<int16_t> samples = recording.samples();
    const int64_t frames = static_cast<int64_t>(samples.size() / 2);
    const int64_t wanted = kRate * kSilenceShown.count() / 1000;
    if (frames > wanted && !listening::firstSoundingFrame(samples, frames - wanted)) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// The milliseconds from `pressed` until the recording first sounds after it;
// negative when it does not sound in time.
double msUntilHeard(SynthProcess& synth, const PipeRecording& recording,
                    Clock::time_point pressed) {
  const int64_t from = frameAt(recording, pressed);
  while (Clock::now() < pressed + kLongest) {
    synth.output();
    if (const auto heard = listening::firstSoundingFrame(recording.samples(), from)) {
      return msBetween(
          pressed, recording.origin() + std::chrono::nanoseconds(*heard * 1'000'000'000 / kRate));
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return -1.0;
}

// Raises osc1 and returns the milliseconds until it is heard; negative when
// it is not heard in time.
double raise(SynthProcess& synth, const PipeRecording& recording) {
  const Clock::time_point pressed = Clock::now();
  synth.type("zx" + std::string(99, 'z'));
  return msUntilHeard(synth, recording, pressed);
}

// Raises osc1 with a MIDI note and returns the milliseconds from the start of
// the JACK period that carried it until it is heard; negative when it is not
// heard in time.
double raiseByMidi(MidiSource& source, SynthProcess& synth, const PipeRecording& recording) {
  const std::optional<int64_t> sent = source.send("b0 07 64, 90 4a 40");
  if (!sent) {
    return -1.0;
  }
  const Clock::time_point pressed{std::chrono::nanoseconds(*sent)};
  return msUntilHeard(synth, recording, pressed);
}

void printFigures(const char* what, std::vector<double> latencies) {
  std::sort(latencies.begin(), latencies.end());
  const size_t n = latencies.size();
  const double median =
      n % 2 == 1 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2.0;
  std::printf("%s over %zu presses: min %.0f ms, median %.0f ms, max %.0f ms\n", what, n,
              latencies.front(), median, latencies.back());
}

// The count in the program's last line about lost sound, by its label.
unsigned long long countAfter(const std::string& output, const std::string& label) {
  const size_t line = output.rfind("Sound lost");
  const size_t at = line == std::string::npos ? line : output.find(label, line);
  return at == std::string::npos ? 0
                                 : std::strtoull(output.c_str() + at + label.size(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  bool pipeWire = false;
  bool midi = false;
  int presses = 12;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--pipewire") {
      pipeWire = true;
    } else if (argument == "--midi") {
      midi = true;
    } else {
      presses = std::max(1, std::atoi(argv[i]));
    }
  }
  std::unique_ptr<SinkServer> server;
  if (pipeWire) {
    server = std::make_unique<PipeWireServer>();
  } else {
    server = std::make_unique<PulseServer>();
  }
  if (!server->ready()) {
    std::printf("%s did not start:\n%s\n", pipeWire ? "PipeWire" : "PulseAudio",
                server->log().c_str());
    return 1;
  }
  PipeRecording recording(SinkServer::recordMonitor({"--latency-msec=5"}), server->environment(),
                          (server->folder() / "parec.log").string());
  // MIDI through PipeWire's own JACK, or a jackd beside PulseAudio, whose
  // server name alone the program needs beside PulseAudio's environment.
  std::unique_ptr<JackServer> jack;
  std::vector<std::string> environment = server->environment();
  if (midi && pipeWire) {
    environment = static_cast<PipeWireServer&>(*server).jackClientEnvironment();
  } else if (midi) {
    jack = std::make_unique<JackServer>();
    if (!jack->ready()) {
      std::printf("jackd did not start:\n%s\n", jack->log().c_str());
      return 1;
    }
    for (const std::string& entry : jack->environment()) {
      if (entry.starts_with("JACK_")) {
        environment.push_back(entry);
      }
    }
  }
  std::unique_ptr<MidiSource> source;
  if (midi) {
    source = std::make_unique<MidiSource>("keyboard", false, environment,
                                          (server->folder() / "keyboard.log").string());
    if (!source->ready()) {
      std::printf("the MIDI source did not start:\n%s\n",
                  server->folder().read("keyboard.log").c_str());
      return 1;
    }
  }
  PseudoTerminal terminal;
  SynthProcess synth(terminal,
                     SynthLaunch{.environment = environment,
                                 .arguments = midi ? std::vector<std::string>{"--midi=keyboard:out"}
                                                   : std::vector<std::string>{}});
  if (!synth.waitFor("Output Type\n")) {
    return 1;
  }
  synth.type("1");
  if (!synth.waitFor("1 - default\n")) {
    std::printf("no ALSA default device:\n%s\n", synth.output().c_str());
    return 1;
  }
  synth.type("1");
  if (!synth.waitFor("[wxcvbn,;] pour les notes (foireuxmaismarche)\n")) {
    std::printf("the program did not start:\n%s\n", synth.output().c_str());
    return 1;
  }

  std::mt19937 random{std::random_device{}()};
  // Two blocks of wait: any moment of the fill cycle.
  std::uniform_int_distribution<int> pause(0, 372);
  if (midi && (!synth.waitFor("MIDI: connected keyboard:out\n") || !source->waitConnected())) {
    std::printf("the MIDI input did not connect:\n%s\n", synth.output().c_str());
    return 1;
  }
  std::vector<double> latencies;
  std::vector<double> midiLatencies;
  for (int press = 0; press < presses; ++press) {
    if (!silence(synth, recording)) {
      std::printf("osc1 did not fall silent\n");
      return 1;
    }
    std::this_thread::sleep_for(milliseconds(pause(random)));
    const double ms = raise(synth, recording);
    if (ms < 0) {
      std::printf("press %d: not heard within %lld ms\n", press + 1,
                  static_cast<long long>(kLongest / milliseconds(1)));
      return 1;
    }
    latencies.push_back(ms);
    if (!midi) {
      std::printf("press %d: %.0f ms\n", press + 1, ms);
      std::fflush(stdout);
      continue;
    }
    if (!silence(synth, recording)) {
      std::printf("osc1 did not fall silent\n");
      return 1;
    }
    std::this_thread::sleep_for(milliseconds(pause(random)));
    const double midiMs = raiseByMidi(*source, synth, recording);
    if (midiMs < 0) {
      std::printf("note %d: not heard within %lld ms\n", press + 1,
                  static_cast<long long>(kLongest / milliseconds(1)));
      return 1;
    }
    std::printf("press %d: %.0f ms, MIDI note: %.0f ms\n", press + 1, ms, midiMs);
    std::fflush(stdout);
    midiLatencies.push_back(midiMs);
  }
  synth.type(".");
  synth.waitForExit();
  const std::string& output = synth.output();

  printFigures("key to sound", latencies);
  if (midi) {
    printFigures("MIDI note to sound", midiLatencies);
  }
  std::printf("library counts: %llu underflows, %llu lost blocks\n",
              countAfter(output, "underflows "), countAfter(output, "blocks lost "));
  return 0;
}
