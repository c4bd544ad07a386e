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
// The least the device must still hold when a fill sets out. A key waits for
// the next fill (half a block, 93 ms, on average) and then for this, so each
// 10 ms here adds 10 ms to its way to the ear. It covers a fill (2 to 5 ms)
// and a wake-up some 15 ms late; FillMargin widens it after a slower fill.
constexpr SoundClock::duration kMarginFloor = std::chrono::milliseconds(20);
// How long a device that has not yet taken a frame may keep the first blocks
// waiting: a sound server starts a stream when it gets to it, which on a busy
// machine takes longer than a block. From its first frame on, a device has a
// block's time.
constexpr SoundClock::duration kStartPatience = std::chrono::seconds(2);

// True when a loss was counted.
bool count(WriteResult result, bool ranDry, const OutputDevice& device) {
  if (result == WriteResult::failed || result == WriteResult::stalled) {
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

bool FSOUND_STREAM::play(std::shared_ptr<OutputDevice> device) {
  if (playing() || !device->start()) {
    return false;
  }
  device_ = std::move(device);
  recovery_ = std::make_unique<DeviceRecovery>(device_);
  // A device closed for a pause opens again at once; one lost before it is
  // still lost and tried again.
  resuming_ = device_->suspended();
  deviceLost_ = device_->wasLost();
  if (deviceLost_) {
    lossText_ = resuming_ ? kNotReopened : device_->failureText();
    recovery_->deviceLost(SoundClock::now(), resuming_);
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

void FSOUND_STREAM::stop(bool drain) {
  if (!playing()) {
    return;
  }
  thread_.request_stop();
  thread_.join();
  // A retry still inside the library keeps the device: it is not touched here.
  if (recovery_->end()) {
    device_->stop(drain && !deviceLost_);
  }
  recovery_.reset();
  device_.reset();
}

bool FSOUND_STREAM::sleepUntil(std::stop_token stop, SoundClock::time_point deadline) {
  std::unique_lock lock(sleepMutex_);
  wakeUp_.wait_until(lock, stop, deadline, [] { return false; });
  return !stop.stop_requested();
}

void FSOUND_STREAM::run(std::stop_token stop) {
  // A fill then waits for no ordinary thread, however busy the machine.
  askForRealTime();
  for (;;) {
    const Ending ending = deviceLost_ ? playWithoutDevice(stop) : playOnDevice(stop);
    if (ending == Ending::stopped) {
      return;
    }
    deviceLost_ = ending == Ending::lost;
  }
}

FSOUND_STREAM::Ending FSOUND_STREAM::playOnDevice(std::stop_token stop) {
  const int64_t framesPerBlock = length_ / kBytesPerFrame;
  const SoundClock::duration blockTime = playingTime(framesPerBlock, rate_);
  BlockSchedule schedule(framesPerBlock, rate_, kMarginFloor,
                         playingTime(device_->periodFrames(), rate_), SoundClock::now());
  const WaitUntil waitUntil = [this, &stop](SoundClock::time_point until) {
    return sleepUntil(stop, until);
  };
  int64_t framesWritten = 0;
  bool taking = false;  // whether the device has taken a frame
  for (;;) {
    if (!sleepUntil(stop, schedule.fillTime(device_->pendingFrames(), SoundClock::now()))) {
      return Ending::stopped;
    }
    countFillCall();
    const bool goOn = callback_(this, block_.data(), length_, userdata_) != 0;
    // Whoever waits on what the fill changed wakes now, not after the write,
    // which may wait for room in the device.
    signalFillEvent();
    const int64_t held = device_->pendingFrames();
    const bool hasRoom = device_->hasRoomFor(framesPerBlock);
    const bool ranDry = schedule.filled(held, hasRoom, SoundClock::now());
    taking = taking || held < framesWritten;
    // A device that takes nothing for a block's time has stopped: the block
    // is lost, and so is each one after it until the device is back.
    const WriteResult result = device_->write(block_.data(), framesPerBlock,
                                              taking ? blockTime : kStartPatience, waitUntil);
    framesWritten += framesPerBlock;
    if (result == WriteResult::interrupted) {
      return Ending::stopped;
    }
    if (count(result, ranDry, *device_)) {
      signalFillEvent();  // lost sound is told at once
    }
    if (result == WriteResult::failed || result == WriteResult::stalled) {
      lossText_ = device_->failureText();
      recovery_->deviceLost(SoundClock::now());
      return goOn ? Ending::lost : Ending::stopped;
    }
    schedule.written(result == WriteResult::underflowed, SoundClock::now());
    if (!goOn) {
      return Ending::stopped;
    }
  }
}

FSOUND_STREAM::Ending FSOUND_STREAM::playWithoutDevice(std::stop_token stop) {
  const int64_t framesPerBlock = length_ / kBytesPerFrame;
  BlockPacer pacer(framesPerBlock, rate_, SoundClock::now());
  for (int64_t block = 0;; ++block) {
    // A device that opens again at once after a pause was never lost.
    const bool lost = !resuming_ || recovery_->failedTries() > 0;
    if (const std::optional<int64_t> lostFor = recovery_->takeBack(SoundClock::now())) {
      if (lost) {
        countSoundBack(*lostFor);
        signalFillEvent();
      }
      resuming_ = false;
      return Ending::back;
    }
    const SoundClock::time_point due =
        pacer.fillTime(block, block * framesPerBlock, 0, kMarginFloor, SoundClock::now());
    if (!sleepUntil(stop, due)) {
      return Ending::stopped;
    }
    countFillCall();
    const bool goOn = callback_(this, block_.data(), length_, userdata_) != 0;
    if (lost) {
      countFailedWrite(lossText_);
      signalFillEvent();
    }
    if (!goOn) {
      return Ending::stopped;
    }
  }
}
