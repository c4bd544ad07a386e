// The real synth program through a PulseAudio server of the test's own whose
// sink is suspended (`pactl suspend-sink`) for 20 s while the program plays,
// and then resumed, as around a machine's sleep: the loss is told once and
// the return once, no more than one stream of the program is ever on the
// server, its threads and descriptors do not grow while it waits, and what a
// stream held when the sink stopped is not played late. Only what stays true
// when fills come late is judged: lines, counts, loudness, and pitch over a
// stretch that played whole.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/raw_input.h"
#include "support/child_process.h"
#include "support/listening.h"
#include "support/pipe_recording.h"
#include "support/program_promises.h"
#include "support/pulse_server.h"
#include "support/row_name.h"
#include "support/synth_process.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kRate = 44100;
const std::string kRule = "---------------------------------------------------------\n";
const std::string kPress = "Press a corresponding number or ESC to quit\n";
constexpr auto kSuspended = seconds(20);
// Threads and descriptors may differ by a call in progress, never grow.
constexpr int kCountSlack = 2;
// Note 63, which "x" plays, found in a stretch of some 109 periods.
constexpr double kNote63Hz = 587.33;
constexpr int64_t kStretch = 8192;
constexpr double kTolerance = 0.02;
constexpr double kPitchTolerance = 0.01;
constexpr int kAudiblePeak = 1000;
// Far more than a key takes to be heard, but a sanitizer build is slow.
constexpr int kHeardWithinFrames = 3 * kRate;

int entries(const std::filesystem::path& folder) {
  std::error_code ignored;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); it.increment(ignored)) {
    ++count;
  }
  return count;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

const std::string kLossLine = "Sound lost: ";
const std::string kUnderflowLine = "Sound lost: Output underflowed";

bool isDeviceLossAt(const std::string& output, size_t at) {
  return output.compare(at, kUnderflowLine.size(), kUnderflowLine) != 0;
}

// Whether `output` ends with the program's device away: a device's loss told
// after the last "Sound back".
bool deviceAwayIn(const std::string& output) {
  const size_t lost = output.rfind(kLossLine);
  const size_t back = output.rfind("Sound back");
  return lost != std::string::npos && (back == std::string::npos || lost > back) &&
         isDeviceLossAt(output, lost);
}

// Whether `output` tells a device's loss from `from` on.
bool deviceLossToldIn(const std::string& output, size_t from) {
  for (size_t at = output.find(kLossLine, from); at != std::string::npos;
       at = output.find(kLossLine, at + 1)) {
    if (isDeviceLossAt(output, at)) {
      return true;
    }
  }
  return false;
}

int peakOf(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i) {
    peak = std::max(peak, std::abs(int{samples[i]}));
  }
  return peak;
}

// Runs pactl against `server` with `arguments`; its exit code.
int pactl(const PulseServer& server, const std::vector<std::string>& arguments,
          const std::string& log) {
  std::vector<std::string> command = {"timeout", "10", "pactl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ChildProcess tool(command, server.environment(), (server.folder() / log).string());
  return tool.waitForExit();
}

// Counts the streams playing into the server (its sink inputs) every 0.5 s
// on a thread of its own, and keeps the most it saw at once.
class StreamCount {
 public:
  explicit StreamCount(const PulseServer& server)
      : thread_([this, &server](std::stop_token stop) {
          while (!stop.stop_requested()) {
            const int number = started_.fetch_add(1) + 1;
            if (pactl(server, {"list", "short", "sink-inputs"}, "sink_inputs.log") == 0) {
              std::istringstream lines(server.folder().read("sink_inputs.log"));
              int count = 0;
              for (std::string line; std::getline(lines, line);) {
                count += !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) ? 1 : 0;
              }
              last_.store(count);
              most_.store(std::max(most_.load(), count));
              done_.store(number);
            }
            std::this_thread::sleep_for(milliseconds(500));
          }
        }) {}

  int most() const { return most_.load(); }
  // The count of the next poll that starts after the call: one under way
  // may have listed the streams before what the caller waited for.
  int next() const {
    const int after = started_.load();
    waitUntil([&] { return done_.load() > after; });
    return last_.load();
  }

 private:
  std::atomic<int> last_{0};
  std::atomic<int> most_{0};
  // The polls started, and the number of the last that listed the streams.
  std::atomic<int> started_{0};
  std::atomic<int> done_{0};
  std::jthread thread_;
};

// The program playing through the server's sink, with the sink's monitor
// recorded and the streams on the server counted from the start.
class SuspendedSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << server.log();
    recording = std::make_unique<PipeRecording>(SinkServer::recordMonitor(), server.environment(),
                                                (server.folder() / "parec.log").string());
    streams = std::make_unique<StreamCount>(server);
    synth = std::make_unique<SynthProcess>(terminal, programEnvironment());
    ASSERT_TRUE(synth->waitFor("Output Type\n" + kRule)) << synth->output();
    synth->type("1");
    ASSERT_TRUE(synth->waitFor("Direct Sound Driver list\n" + kRule + "1 - default\n"))
        << synth->output();
    ASSERT_TRUE(synth->waitFor(kRule + kPress, synth->output().find("Driver list")));
    synth->type("1");
    ASSERT_TRUE(synth->waitFor(kLastHelpLine)) << synth->output();
    // The first note plays by itself, its attack whole within two seconds of
    // its start: the program's own loudest.
    int64_t firstSound = 0;
    ASSERT_TRUE(waitUntil([&] {
      const auto sounding = listening::firstSoundingFrame(recording->samples(), 0);
      firstSound = sounding.value_or(0);
      return sounding.has_value();
    })) << "nothing heard\n"
        << server.folder().read("parec.log") << synth->output();
    ASSERT_TRUE(waitUntil([&] { return recording->frames() > firstSound + 2 * kRate; }))
        << server.folder().read("parec.log");
    ownPeak = peakOf(recording->samples(), 0, SIZE_MAX);
    ASSERT_GT(ownPeak, kAudiblePeak) << "nothing heard\n" << synth->output();
  }

  // The program's environment: the server's, and, under AddressSanitizer, no
  // leak check at exit (ALSA's plugins, unloaded at each restart of the sound
  // library, keep blocks that the check can no longer name).
  std::vector<std::string> programEnvironment() const {
    std::vector<std::string> environment = server.environment();
#if defined(__SANITIZE_ADDRESS__)
    environment.emplace_back("ASAN_OPTIONS=abort_on_error=1:detect_leaks=0");
#endif
    return environment;
  }

  void suspend(bool suspended) {
    ASSERT_EQ(
        pactl(server, {"suspend-sink", PulseServer::kSink, suspended ? "1" : "0"}, "suspend.log"),
        0)
        << server.folder().read("suspend.log");
  }

  std::filesystem::path proc(const std::string& part) const {
    return std::filesystem::path("/proc") / std::to_string(synth->pid()) / part;
  }

  // After "Sound back": "x" is heard as note 63 on the sink.
  void expectTheNoteOfX() {
    const int64_t pressed = recording->frames();
    synth->type("x");
    ASSERT_TRUE(waitUntil([&] {
      return recording->frames() >= pressed + kHeardWithinFrames + kStretch;
    })) << server.folder().read("parec.log");
    const std::vector<int16_t> samples = recording->samples();
    const auto heard =
        listening::firstStretchAt(samples, pressed, kStretch, kNote63Hz, kTolerance, kAudiblePeak);
    ASSERT_TRUE(heard) << "no stretch at " << kNote63Hz << " Hz after the key\n" << synth->output();
    EXPECT_NEAR(listening::pitchNear(samples, *heard, kStretch, kNote63Hz, kRate), kNote63Hz,
                kNote63Hz * kPitchTolerance);
  }

  // Where the output stands once the program plays on its device and tells a
  // new loss at once. A server starved on a loaded machine can take nothing
  // for long enough that the program loses its device outside a suspension:
  // the next suspension then starts once the device is back and, as a device
  // that comes and goes is told of at most every 10 s, once 10 s have passed
  // since that loss was told.
  size_t playingFrom() {
    size_t at = 0;
    const auto playing = [&] {
      const std::string output = synth->output();
      at = output.size();
      return !deviceAwayIn(output);
    };
    EXPECT_TRUE(waitUntil(playing, milliseconds(kBackWithinMs))) << synth->output();
    if (deviceLossToldIn(synth->output(), accountedUpTo)) {
      std::this_thread::sleep_for(milliseconds(kLossLineQuietMs));
      EXPECT_TRUE(waitUntil(playing, milliseconds(kBackWithinMs))) << synth->output();
    }
    return at;
  }

  // Suspends the sink for 20 s and resumes it, judging what the program does.
  void suspendForAWhile() {
    const size_t from = playingFrom();
    const int threadsBefore = entries(proc("task"));
    const int descriptorsBefore = entries(proc("fd"));
    const auto suspendedAt = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(suspend(true));
    EXPECT_TRUE(synth->waitFor(kLossLine, from, kToldWithinMs)) << synth->output();
    std::this_thread::sleep_until(suspendedAt + kSuspended);
    // Between two tries no stream is open, and the counts are lower.
    EXPECT_LE(entries(proc("task")), threadsBefore + kCountSlack);
    EXPECT_LE(entries(proc("fd")), descriptorsBefore + kCountSlack);
    synth->output();
    const std::string whileSuspended = synth->output().substr(from);
    EXPECT_EQ(occurrences(whileSuspended, "Sound lost"), 1u) << whileSuspended;
    EXPECT_EQ(occurrences(whileSuspended, "Sound back"), 0u) << whileSuspended;

    const int64_t resumedAt = recording->frames();
    ASSERT_NO_FATAL_FAILURE(suspend(false));
    EXPECT_TRUE(synth->waitFor("Sound back after ", from, kBackWithinMs)) << synth->output();
    // What streams held when the sink stopped is not played late: the first
    // second is no louder than the program alone (a sine sampled at 44100 Hz
    // comes within 0.1% of its peak, an envelope's peak within a step).
    ASSERT_TRUE(waitUntil([&] { return recording->frames() >= resumedAt + kRate; }))
        << server.folder().read("parec.log");
    EXPECT_LE(peakOf(recording->samples(), 2 * resumedAt, 2 * (resumedAt + kRate)),
              ownPeak + ownPeak / 100);
    ASSERT_NO_FATAL_FAILURE(expectTheNoteOfX());
    EXPECT_EQ(occurrences(synth->output().substr(from), "Sound back"), 1u)
        << synth->output().substr(from);
    accountedUpTo = synth->output().size();
  }

  void expectQuitAtOnce() {
    synth->type(".");
    const int status = synth->waitForExit(kEndsWithinMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << synth->output();
    EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
  }

  PulseServer server;
  PseudoTerminal terminal;
  std::unique_ptr<PipeRecording> recording;
  std::unique_ptr<StreamCount> streams;
  std::unique_ptr<SynthProcess> synth;
  int ownPeak = 0;
  // Where the losses that the suspensions caused are accounted for up to.
  size_t accountedUpTo = 0;
};

struct SuspensionsRow {
  const char* name;
  int times;
};

class SuspendedSinkRoundsTest : public SuspendedSinkTest,
                                public testing::WithParamInterface<SuspensionsRow> {};

TEST_P(SuspendedSinkRoundsTest, OneLossOneReturnOneStreamNoGrowthNoBurst) {
  for (int round = 0; round < GetParam().times; ++round) {
    SCOPED_TRACE("suspension " + std::to_string(round + 1));
    ASSERT_NO_FATAL_FAILURE(suspendForAWhile());
  }
  EXPECT_LE(streams->most(), 1);
  expectQuitAtOnce();
}

INSTANTIATE_TEST_SUITE_P(Suspensions, SuspendedSinkRoundsTest,
                         testing::Values(SuspensionsRow{"Once", 1},
                                         SuspensionsRow{"ThreeTimesInARow", 3}),
                         RowName());

// Ctrl-Z while the program waits for the sink closes its stream, and the
// program continued after the sink is back opens exactly one.
TEST_F(SuspendedSinkTest, CtrlZWhileSuspendedClosesTheStreamAndFgOpensOne) {
  const size_t from = playingFrom();
  ASSERT_NO_FATAL_FAILURE(suspend(true));
  EXPECT_TRUE(synth->waitFor(kLossLine, from, kToldWithinMs)) << synth->output();
  // Into the retries.
  std::this_thread::sleep_for(seconds(3));
  synth->type("\x1a");
  ASSERT_EQ(synth->waitForStop(), SIGTSTP) << synth->output();
  EXPECT_EQ(streams->next(), 0);
  ASSERT_NO_FATAL_FAILURE(suspend(false));
  EXPECT_EQ(streams->next(), 0);
  kill(synth->pid(), SIGCONT);
  const std::string raw = describe(rawInputSettings(terminal.initial()));
  EXPECT_TRUE(waitUntil([&] { return describe(terminal.settings()) == raw; }));
  EXPECT_TRUE(synth->waitFor("Sound back after ", from, kBackWithinMs)) << synth->output();
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // A sanitizer's build on a loaded machine (cores busy, a build beside) may
  // leave the key's note unheard within the time it is given after fg.
  ASSERT_NO_FATAL_FAILURE(expectTheNoteOfX());
#endif
  EXPECT_EQ(streams->next(), 1);
  EXPECT_LE(streams->most(), 1);
  expectQuitAtOnce();
}

}  // namespace
