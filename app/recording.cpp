/*
 * Keeps the program's one take writer in an atomic pointer. startRecording opens the writer and
 * hooks its closing into signals that end the process and into exit(). The play thread hands it
 * each block, and the main thread reports on it and finishes it.
 */
#include "app/recording.h"

#include <atomic>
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
// Atomic: the ending hook reads it inside a signal handler.
std::atomic<TakeWriter*> take{nullptr};
// Lock-free atomics can be read in a signal handler, which stopRecordingInHaste needs.
static_assert(std::atomic<TakeWriter*>::is_always_lock_free);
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
  // The release store pairs with the acquire loads on the play thread, so the thread sees the
  // writer fully built.
  take.store(writer.release(), std::memory_order_release);
  setEndingHook(stopRecordingInHaste);
  // With this, the exit(1) in playback's failure path also closes the take.
  std::atexit(stopAtExit);
  return true;
}

void recordBlock(const void* frames, int bytes) {
  if (TakeWriter* const writer = take.load(std::memory_order_acquire);
      writer != nullptr && bytes > 0) {
    writer->push(std::span(static_cast<const std::byte*>(frames), static_cast<size_t>(bytes)));
  }
}

void stopRecording() {
  if (TakeWriter* const writer = take.load(std::memory_order_acquire); writer != nullptr) {
    writer->finish(kTakePatienceMs);
  }
}

void stopRecordingInHaste() {
  if (TakeWriter* const writer = take.load(std::memory_order_acquire); writer != nullptr) {
    writer->finishInHaste(kTakePatienceMs);
  }
}

void reportRecording() {
  if (const TakeWriter* const writer = take.load(std::memory_order_acquire); writer != nullptr) {
    // update can return an empty string, and fputs then prints nothing.
    std::fputs(report.update(stateOf(*writer), TakeReport::Clock::now()).c_str(), stdout);
  }
}

void reportRecordingSummary() {
  if (const TakeWriter* const writer = take.load(std::memory_order_acquire); writer != nullptr) {
    if (const auto line = TakeReport::summary(stateOf(*writer))) {
      std::fputs(line->c_str(), stdout);
    }
  }
}
