#include "platform/fsound_stream.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <system_error>

#include "platform/fsound_counters.h"
#include "platform/fsound_fill_events.h"
#include "platform/fsound_fill_margin.h"
#include "platform/real_time_priority.h"

namespace {

constexpr int kBytesPerFrame = 4;
// The least the device must still hold when a fill sets out. A key waits for
// the next fill (half a block, 93 ms, on average) and then for this, so each
// 10 ms here adds 10 ms to its way to the ear. A fill takes 2 to 5 ms; on
// this project's virtual machine even a bare real-time loop was seen to wake
// up to 27 ms late, and the margin widens after such a fill.
constexpr SoundClock::duration kMarginFloor = std::chrono::milliseconds(20);

// The play thread takes no asynchronous signal: a signal handler never
// interrupts a fill call, and the program's other threads receive them.
void blockAsynchronousSignals() {
  sigset_t asynchronous;
  sigfillset(&asynchronous);
  for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&asynchronous, synchronous);
  }
  pthread_sigmask(SIG_BLOCK, &asynchronous, nullptr);
}

// True when a loss was counted.
bool count(WriteResult result, bool ranDry, const OutputDevice& device) {
  if (result == WriteResult::failed) {
    countFailedWrite(device.failureText());
  } else if (result == WriteResult::underflowed) {
    countUnderflow(device.failureText());
  } else if (ranDry) {
    countUnderflow(Pa_GetErrorText(paOutputUnderflowed));
  } else {
    return false;
  }
  return true;
}

}  // namespace

FSOUND_STREAM::FSOUND_STREAM(FSOUND_STREAMCALLBACK callback, int length, int rate, void* userdata)
    : callback_(callback),
      length_(length),
      rate_(rate),
      userdata_(userdata),
      block_(static_cast<size_t>(length) / sizeof(int16_t)) {}

bool FSOUND_STREAM::play(OutputDevice& device) {
  if (playing() || !device.start()) {
    return false;
  }
  device_ = &device;
  try {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  } catch (const std::system_error&) {
    device.stop();
    device_ = nullptr;
    return false;
  }
  return true;
}

void FSOUND_STREAM::stop() {
  if (!playing()) {
    return;
  }
  thread_.request_stop();
  thread_.join();
  device_->stop();
  device_ = nullptr;
}

bool FSOUND_STREAM::sleepUntil(std::stop_token stop, SoundClock::time_point deadline) {
  std::unique_lock lock(sleepMutex_);
  wakeUp_.wait_until(lock, stop, deadline, [] { return false; });
  return !stop.stop_requested();
}

void FSOUND_STREAM::run(std::stop_token stop) {
  blockAsynchronousSignals();
  // A fill then waits for no ordinary thread, however busy the machine.
  askForRealTime();
  const int64_t framesPerBlock = length_ / kBytesPerFrame;
  BlockPacer pacer(framesPerBlock, rate_, SoundClock::now());
  FillMargin margin(kMarginFloor, playingTime(device_->periodFrames(), rate_));
  int64_t framesWritten = 0;
  for (int64_t block = 0;; ++block) {
    const SoundClock::time_point now = SoundClock::now();
    const SoundClock::time_point due =
        pacer.fillTime(block, framesWritten, device_->pendingFrames(), margin.margin(), now);
    if (!sleepUntil(stop, due)) {
      return;
    }
    countFillCall();
    const bool goOn = callback_(this, block_.data(), length_, userdata_) != 0;
    // Whoever waits on what the fill changed wakes now, not after the write,
    // which may wait for room in the device.
    signalFillEvent();
    // A device that tells what it holds and holds nothing has played all it
    // had: what it plays until this block arrives is a gap.
    const int64_t held = device_->pendingFrames();
    const bool ranDry = framesWritten > 0 && pacer.deviceTells() && held == 0;
    const int64_t takenAhead =
        pacer.deviceTells() ? pacer.framesDue(framesWritten, SoundClock::now()) - held : 0;
    // A write into a full device waits for room, as at the start of a sound
    // server's stream: that wait is no cost of the fill.
    const bool hasRoom = device_->hasRoomFor(framesPerBlock);
    const SoundClock::time_point filled = SoundClock::now();
    // A failed write leaves the block unheard; the stream goes on in time.
    const WriteResult result = device_->write(block_.data(), framesPerBlock);
    if (count(result, ranDry, *device_)) {
      signalFillEvent();  // lost sound is told at once
    }
    margin.noteFill((hasRoom ? SoundClock::now() : filled) - std::max(due, now),
                    playingTime(std::max<int64_t>(takenAhead, 0), rate_));
    if (ranDry || result == WriteResult::underflowed) {
      pacer.deviceRanDry();
      margin.noteRanDry();
    }
    framesWritten += framesPerBlock;
    if (!goOn) {
      return;
    }
  }
}
