// Every thread the program's parts start, and every thread a library starts
// inside a call they make, holds the signals the program handles off from
// its start, so that the handlers run on the main thread alone. Each row
// starts one real part (on the silent output, or against a JACK or
// PulseAudio server of the test's own) and reads the mask of every thread of
// this process from /proc while the part runs.
#include "support/thread_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <semaphore>
#include <set>
#include <string>
#include <vector>

#include "console/output.h"
#include "sound/bounded_call.h"
#include "sound/fsound.h"
#include "sound/jack_client.h"
#include "sound/output_device.h"
#include "sound/stream.h"
#include "support/environment.h"
#include "support/jack_server.h"
#include "support/private_folder.h"
#include "support/pulse_server.h"
#include "support/row_name.h"
#include "support/wait_until.h"
#include "take/take_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockBytes = 8192 * 4;
constexpr unsigned int kStreamMode = FSOUND_16BITS | FSOUND_STEREO | FSOUND_SIGNED | FSOUND_2D;

signed char silence(FSOUND_STREAM*, void* block, int bytes, void*) {
  std::memset(block, 0, static_cast<size_t>(bytes));
  return 1;
}

// What a row started, running until it goes.
using Running = std::shared_ptr<void>;

struct Row {
  const char* name;
  // Starts the part; sets `failure` when it could not.
  std::function<Running(std::string& failure)> start;
  // The threads of ours it starts, by name.
  std::vector<std::string> ours;
  // Whether a library starts threads of its own inside the part's calls.
  bool libraryThreads = false;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

Running streamOnTheSilentOutput(std::string& failure) {
  auto stream = std::make_shared<FSOUND_STREAM>(silence, kBlockBytes, kRate, nullptr);
  if (!stream->play(std::make_shared<OutputDevice>())) {
    failure = "the stream did not play";
  }
  return stream;
}

// A call that does not end in time, left running until the row ends.
Running boundedCallLeftRunning(std::string& failure) {
  auto letGo = std::make_shared<std::binary_semaphore>(0);
  if (runWithin(std::chrono::milliseconds(0), [letGo] { letGo->acquire(); })) {
    failure = "the call ended before it was let go";
  }
  return std::shared_ptr<void>(nullptr, [letGo](void*) { letGo->release(); });
}

Running takeWriter(std::string& failure) {
  struct Take {
    PrivateFolder folder{"synth_thread_signals"};
    std::unique_ptr<TakeWriter> writer;
  };
  auto take = std::make_shared<Take>();
  take->writer = TakeWriter::open((take->folder / "take.wav").string(), kRate, kBlockBytes,
                                  /*ringBlocks=*/8, failure);
  return take;
}

// The test's own standard output goes through the writer from here on.
Running consoleWriter(std::string&) {
  consoleOutputStart();
  return std::make_shared<int>(0);
}

Running jackClient(std::string& failure) {
  struct Jack {
    JackServer server;
    JackClient output;
  };
  auto jack = std::make_shared<Jack>();
  if (!jack->server.ready()) {
    failure = "no JACK server: " + jack->server.log();
    return jack;
  }
  useEnvironment(jack->server.environment());
  if (!jack->output.open("system", 0.4)) {
    failure = "our JACK client did not open";
  }
  return jack;
}

// The sound library on ALSA's default device, which the pulse plugin routes
// to the server: PortAudio starts, lists and opens it on this thread.
Running streamOnAPulseAudioServer(std::string& failure) {
  struct Pulse {
    PulseServer server;
    FSOUND_STREAM* stream = nullptr;
    ~Pulse() {
      if (stream != nullptr) {
        FSOUND_Stream_Close(stream);
      }
      FSOUND_Close();
    }
  };
  auto pulse = std::make_shared<Pulse>();
  if (!pulse->server.ready()) {
    failure = "no PulseAudio server: " + pulse->server.log();
    return pulse;
  }
  useEnvironment(pulse->server.environment());
  FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
  for (int driver = 0; driver < FSOUND_GetNumDrivers(); ++driver) {
    if (std::strcmp(FSOUND_GetDriverName(driver), "default") == 0) {
      FSOUND_SetDriver(driver);
    }
  }
  if (!FSOUND_Init(kRate, 32, 0)) {
    failure = "the default device did not open: error " + std::to_string(FSOUND_GetError());
    return pulse;
  }
  pulse->stream = FSOUND_Stream_Create(silence, kBlockBytes, kStreamMode, kRate, nullptr);
  if (pulse->stream == nullptr || FSOUND_Stream_Play(0, pulse->stream) != 0) {
    failure = "the stream did not play: error " + std::to_string(FSOUND_GetError());
  }
  return pulse;
}

const Row kRows[] = {
    {"StreamOnTheSilentOutput", streamOnTheSilentOutput, {"play", "recovery"}},
    {"BoundedCallLeftRunning", boundedCallLeftRunning, {"bounded call"}},
    {"TakeWriter", takeWriter, {"take writer"}},
    {"ConsoleWriter", consoleWriter, {"console writer"}},
    {"JackClient", jackClient, {}, true},
    {"StreamOnAPulseAudioServer", streamOnAPulseAudioServer, {"play", "recovery"}, true},
};

class ThreadSignalsTest : public testing::TestWithParam<Row> {};

TEST_P(ThreadSignalsTest, EveryThreadButTheMainOneHoldsTheHandledSignalsOff) {
  const Row& row = GetParam();
  const std::vector<int> handled = handledSignals();
  std::set<pid_t> before;
  for (const ThreadSignals& thread : threadSignals(getpid())) {
    before.insert(thread.tid);
  }
  std::string failure;
  const Running running = row.start(failure);
  ASSERT_EQ(failure, "");

  std::vector<ThreadSignals> threads;
  EXPECT_TRUE(waitUntil([&] {
    threads = threadSignals(getpid());
    return std::all_of(threads.begin(), threads.end(), runsWithItsMask);
  })) << "a thread did not begin to run";
  const auto has = [&](const auto& holds) {
    return std::any_of(threads.begin(), threads.end(), holds);
  };
  const std::vector<int> crash = crashSignals();
  for (const std::string& name : row.ours) {
    EXPECT_TRUE(has([&](const ThreadSignals& thread) { return thread.name == name; }))
        << "no thread named " << name;
    for (const ThreadSignals& thread : threads) {
      EXPECT_TRUE(thread.name != name ||
                  letThrough(thread, crash) == letThrough(ThreadSignals{}, crash))
          << name << " holds a crash signal off";
    }
  }
  if (row.libraryThreads) {
    EXPECT_TRUE(has([&](const ThreadSignals& thread) {
      return !before.contains(thread.tid) &&
             std::find(row.ours.begin(), row.ours.end(), thread.name) == row.ours.end();
    })) << "no thread of the library's";
  }
  for (const ThreadSignals& thread : threads) {
    if (thread.tid == getpid()) {
      // What a thread started without holding them off would take.
      EXPECT_EQ(letThrough(thread, handled), letThrough(ThreadSignals{}, handled))
          << "the main thread holds some off";
    } else {
      EXPECT_EQ(letThrough(thread, handled), "") << thread.name << " (" << thread.tid << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, ThreadSignalsTest, testing::ValuesIn(kRows), RowName());

}  // namespace
