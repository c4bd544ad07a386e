// Key-to-sound latency of the real synth program through a PulseAudio (or,
// with --pipewire, a PipeWire) server of its own: the program plays on ALSA's
// "default" device, which the pulse plugin routes to the server's null sink,
// and the sink's monitor is recorded with parec as it plays. osc1 is silenced ("s" a hundred
// times), then at a random moment raised again ("z" a hundred times, with "x" to start a note at
// once); the time from those keys to the first sample that is not 0 in the recording is one
// measure.
//
//   latency [--pipewire] [presses]      (default 12)
//
// SYNTH_PROGRAM names the program; by default the one of this build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/stream_format.h"
#include "support/listening.h"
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

// Raises osc1 and returns the milliseconds until it is heard; negative when
// it is not heard in time.
double raise(SynthProcess& synth, const PipeRecording& recording) {
  const Clock::time_point pressed = Clock::now();
  synth.type("zx" + std::string(99, 'z'));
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

// The count in the program's last line about lost sound, by its label.
unsigned long long countAfter(const std::string& output, const std::string& label) {
  const size_t line = output.rfind("Sound lost");
  const size_t at = line == std::string::npos ? line : output.find(label, line);
  return at == std::string::npos ? 0
                                 : std::strtoull(output.c_str() + at + label.size(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  const bool pipeWire = argc > 1 && std::string(argv[1]) == "--pipewire";
  const int first = pipeWire ? 2 : 1;
  const int presses = argc > first ? std::max(1, std::atoi(argv[first])) : 12;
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
  PseudoTerminal terminal;
  SynthProcess synth(terminal, server->environment());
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
  std::vector<double> latencies;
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
    std::printf("press %d: %.0f ms\n", press + 1, ms);
    std::fflush(stdout);
    latencies.push_back(ms);
  }
  synth.type(".");
  synth.waitForExit();
  const std::string& output = synth.output();

  std::sort(latencies.begin(), latencies.end());
  const size_t n = latencies.size();
  const double median =
      n % 2 == 1 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2.0;
  std::printf("key to sound over %zu presses: min %.0f ms, median %.0f ms, max %.0f ms\n", n,
              latencies.front(), median, latencies.back());
  std::printf("library counts: %llu underflows, %llu lost blocks\n",
              countAfter(output, "underflows "), countAfter(output, "blocks lost "));
  return 0;
}
