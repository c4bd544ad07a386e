#include "app/recording.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/recording_constants.h"
#include "app/take_report.h"
#include "base/stream_format.h"
#include "console/signals.h"
#include "take/take_writer.h"

namespace {

// Never freed: the play thread may hand it blocks until the process ends.
TakeWriter* take = nullptr;
TakeReport report;

TakeState stateOf(const TakeWriter& writer) {
  return {writer.dropped(), writer.framesWritten(), writer.fault(), writer.fileRemoved()};
}

void stopAtExit() {
  stopRecording();
}

}  // namespace

bool startRecording(const std::string& path) {
  std::string error;
  std::unique_ptr<TakeWriter> writer =
      TakeWriter::open(path, kMixRate, kStreamBytes, kTakeRingBlocks, error);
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
    take->finish(kTakePatienceMs);
  }
}

void stopRecordingInHaste() {
  if (take != nullptr) {
    take->finishInHaste(kTakePatienceMs);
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
