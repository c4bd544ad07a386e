#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "sound/fsound.h"
#include "sound/output_device.h"
#include "sound/play_clock.h"
#include "sound/play_loop.h"
#include "sound/recovery.h"

// A user stream: its fill function, its block, and while it plays the
// library's thread that fills each block and plays it on the device. When the
// device stops taking sound the thread goes on filling blocks in time without
// it, each one counted lost, until DeviceRecovery hands the device back.
struct FSOUND_STREAM {
 public:
  FSOUND_STREAM(FSOUND_STREAMCALLBACK callback, int length, int rate, void* userdata);
  FSOUND_STREAM(const FSOUND_STREAM&) = delete;
  FSOUND_STREAM& operator=(const FSOUND_STREAM&) = delete;
  ~FSOUND_STREAM() { stop(true); }

  // Starts the device and the thread; false when either cannot start.
  bool play(std::shared_ptr<OutputDevice> device);
  // Ends the thread once a running fill call has returned (none follows),
  // then the recovery, waiting for it at most `recoveryLimit`, and stops the
  // device: drained when it takes sound and `drain` asks, dropped otherwise.
  // Returns within a second whatever the device does, with the recovery's
  // default limit. Does nothing when the stream does not play.
  void stop(bool drain = true, std::chrono::milliseconds recoveryLimit = DeviceRecovery::kEndLimit);
  bool playing() const { return device_ != nullptr; }

 private:
  enum class Ending { stopped, lost, back };

  // The steady clock, with sleeps that a stop cuts short.
  class StoppableClock : public PlayClock {
   public:
    StoppableClock(std::stop_token stop, FSOUND_STREAM& stream) : stop_(stop), stream_(stream) {}
    SoundClock::time_point now() override { return SoundClock::now(); }
    bool sleepUntil(SoundClock::time_point deadline) override;

   private:
    std::stop_token stop_;
    FSOUND_STREAM& stream_;
  };

  void run(std::stop_token stop);
  // Fills and plays blocks while the device takes them.
  Ending playOnDevice(PlayLoop& loop, PlayClock& clock);
  // Fills blocks in time, each counted lost, until the device is back.
  Ending playWithoutDevice(PlayClock& clock);

  FSOUND_STREAMCALLBACK callback_;
  int length_;
  int rate_;
  void* userdata_;
  std::vector<int16_t> block_;
  std::shared_ptr<OutputDevice> device_;
  std::unique_ptr<DeviceRecovery> recovery_;
  // Set by the play thread, read once it has ended: whether the device is
  // lost, whether that loss is counted (sound/counters.h), and since when.
  bool deviceLost_ = false;
  bool lossCounted_ = false;
  SoundClock::time_point lostAt_{};
  // Set when the stream plays again on a device closed on purpose: not a
  // loss unless the device fails to open.
  bool resuming_ = false;
  const char* lossText_ = "";
  std::mutex sleepMutex_;
  std::condition_variable_any wakeUp_;
  std::jthread thread_;
};
