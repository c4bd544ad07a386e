#include "sound/stream.h"

#include <pthread.h>

#include <optional>
#include <system_error>

#include "base/asynchronous_signals.h"
#include "base/stream_format.h"
#include "sound/block_schedule.h"
#include "sound/counters.h"
#include "sound/fill_events.h"
#include "sound/pacer.h"
#include "sound/real_time_priority.h"

namespace {

constexpr const char* kNotReopened = "the device did not open again";

}  // namespace

FSOUND_STREAM::FSOUND_STREAM(FSOUND_STREAMCALLBACK callback, int length, int rate, void* userdata)
    : callback_(callback),
      length_(length),
      rate_(rate),
      userdata_(userdata),
      block_(static_cast<size_t>(length) / sizeof(int16_t)) {}

bool FSOUND_STREAM::play(std::shared_ptr<OutputDevice> device) {
  if (playing() || !device->start()) {
    return false;
  }
  device_ = std::move(device);
  recovery_ = std::make_unique<DeviceRecovery>(device_);
  // A device closed for a pause opens again at once. One lost before it,
  // when the stream stopped or before, is still lost, and tried again; a
  // stream stopped while its device was lost goes on with that loss, tried
  // again at once.
  const bool stillLost = deviceLost_ && lossCounted_;
  resuming_ = device_->suspended() && !stillLost;
  deviceLost_ = device_->wasLost() || stillLost;
  if (deviceLost_) {
    if (!stillLost) {
      lossText_ = resuming_ ? kNotReopened : device_->failureText();
      lostAt_ = SoundClock::now();
    }
    recovery_->deviceLost(lostAt_, resuming_ || stillLost);
  }
  try {
    // The play thread takes no asynchronous signal: a signal handler never
    // interrupts a fill call.
    const AsynchronousSignalsBlocked fromItsStart;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    pthread_setname_np(thread_.native_handle(), "play");
  } catch (const std::system_error&) {
    recovery_.reset();
    device_->stop(false);
    device_.reset();
    return false;
  }
  return true;
}

void FSOUND_STREAM::stop(bool drain, std::chrono::milliseconds recoveryLimit) {
  if (!playing()) {
    return;
  }
  thread_.request_stop();
  thread_.join();
  // A retry still inside the library keeps the device: it is not touched here.
  if (recovery_->end(recoveryLimit)) {
    device_->stop(drain && !deviceLost_);
  }
  recovery_.reset();
  device_.reset();
}

bool FSOUND_STREAM::StoppableClock::sleepUntil(SoundClock::time_point deadline) {
  std::unique_lock lock(stream_.sleepMutex_);
  stream_.wakeUp_.wait_until(lock, stop_, deadline, [] { return false; });
  return !stop_.stop_requested();
}

void FSOUND_STREAM::run(std::stop_token stop) {
  // A fill then waits for no ordinary thread, however busy the machine.
  askForRealTime();
  StoppableClock clock(stop, *this);
  PlayLoop loop(
      block_, rate_, [this] { return callback_(this, block_.data(), length_, userdata_) != 0; },
      clock);
  for (;;) {
    const Ending ending = deviceLost_ ? playWithoutDevice(clock) : playOnDevice(loop, clock);
    if (ending == Ending::stopped) {
      return;
    }
    deviceLost_ = ending == Ending::lost;
  }
}

FSOUND_STREAM::Ending FSOUND_STREAM::playOnDevice(PlayLoop& loop, PlayClock& clock) {
  if (loop.play(device_->output()) == PlayLoop::Ending::stopped) {
    return Ending::stopped;
  }
  lossText_ = loop.lossText();
  lossCounted_ = true;
  lostAt_ = clock.now();
  recovery_->deviceLost(lostAt_);
  return loop.fillEnded() ? Ending::stopped : Ending::lost;
}

FSOUND_STREAM::Ending FSOUND_STREAM::playWithoutDevice(PlayClock& clock) {
  const int64_t framesPerBlock = length_ / kBytesPerFrame;
  BlockPacer pacer(framesPerBlock, rate_, clock.now());
  for (int64_t block = 0;; ++block) {
    // A device that opens again at once after a pause was never lost.
    const bool lost = !resuming_ || recovery_->failedTries() > 0;
    if (const std::optional<int64_t> lostFor = recovery_->takeBack(clock.now())) {
      if (lost) {
        countSoundBack(*lostFor);
        signalFillEvent();
      }
      resuming_ = false;
      lossCounted_ = false;
      return Ending::back;
    }
    const SoundClock::time_point due =
        pacer.fillTime(block, block * framesPerBlock, 0, PlayLoop::kMarginFloor, clock.now());
    if (!clock.sleepUntil(due)) {
      return Ending::stopped;
    }
    countFillCall();
    const bool goOn = callback_(this, block_.data(), length_, userdata_) != 0;
    if (lost) {
      if (!lossCounted_) {
        countDeviceLost();
        lossCounted_ = true;
      }
      countFailedWrite(lossText_);
      signalFillEvent();
    }
    if (!goOn) {
      return Ending::stopped;
    }
  }
}
