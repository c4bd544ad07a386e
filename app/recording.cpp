#include "app/recording.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/app_state.h"
#include "app/take_report.h"
#include "platform/console_signals.h"
#include "platform/take_writer.h"
#include "synth/constants.h"

namespace {

// Blocks the ring holds: 2 s of sound, so that a writer held up for a second
// (a slow disk, a busy machine) loses nothing.
constexpr size_t kRingBlocks = (2 * kMixRate * 4 + kStreamBytes - 1) / kStreamBytes;
// How long an ending process waits for the queued blocks to be written; a
// writer stuck on its disk longer leaves the file as its last write left it.
constexpr int kPatienceMs = 2000;

// Never freed: the play thread may hand it blocks until the process ends.
TakeWriter* take = nullptr;
TakeReport report;

TakeState stateOf(const TakeWriter& writer) {
  return {writer.dropped(), writer.framesWritten(), writer.fault()};
}

void stopAtExit() {
  stopRecording();
}

}  // namespace

bool startRecording(const std::string& path) {
  std::string error;
  std::unique_ptr<TakeWriter> writer =
      TakeWriter::open(path, kMixRate, kStreamBytes, kRingBlocks, error);
  if (!writer) {
    std::fprintf(stderr, "synth: cannot record into '%s': %s\n", path.c_str(), error.c_str());
    return false;
  }
  take = writer.release();
  setEndingHook(stopRecordingInHaste);
  std::atexit(stopAtExit);
  return true;
}

void recordBlock(const void* frames, int bytes) {
  if (take != nullptr && bytes > 0) {
    take->push(std::span(static_cast<const std::byte*>(frames), static_cast<size_t>(bytes)));
  }
}

void stopRecording() {
  if (take != nullptr) {
    take->finish(kPatienceMs);
  }
}

void stopRecordingInHaste() {
  if (take != nullptr) {
    take->finishInHaste(kPatienceMs);
  }
}

void reportRecording() {
  if (take != nullptr) {
    std::fputs(report.update(stateOf(*take), TakeReport::Clock::now()).c_str(), stdout);
  }
}

void reportRecordingSummary() {
  if (take != nullptr) {
    if (const auto line = TakeReport::summary(stateOf(*take))) {
      std::fputs(line->c_str(), stdout);
    }
  }
}
