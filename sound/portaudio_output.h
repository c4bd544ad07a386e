#pragma once

#include <portaudio.h>

#include <cstdint>
#include <memory>

#include "sound/output.h"

// The FMOD_ERR_* code for a PortAudio error from opening a device.
int openErrorCode(PaError error);

// A PortAudio stream on one device, taking frames of `Sample` (int16_t or
// float) at the rate it was opened at, written only as the device makes room.
// Calls that can wait on a server that is gone (stop, close, the waiting
// write) return within a limit: one that does not is left behind with its
// stream, and PortAudio is never terminated after that.
template <typename Sample>
class PortAudioOutput : public Output<Sample> {
 public:
  // Opens `device` at `rate`, with room for kOutputBufferSeconds at least;
  // nullptr, and `error` set, when PortAudio refuses.
  static std::unique_ptr<PortAudioOutput> open(PaDeviceIndex device, const PaDeviceInfo& info,
                                               int rate, PaError& error);
  ~PortAudioOutput() override { close(); }
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  bool start() override;
  bool stop(bool drain, std::chrono::milliseconds limit) override;
  void close() override;
  int64_t room() override;
  int64_t held() const override;
  int64_t periodFrames() const override { return periodFrames_; }
  WriteResult write(const Sample* frames, int64_t count) override;
  // PortAudio starts a blocking ALSA stream (PulseAudio's and PipeWire's
  // plugins included) only inside a write that waits for room: the first time
  // the device is full after a start, its next frame goes through such a
  // write.
  bool startsInWaitingWrite() const override { return stream_ != nullptr && !waitedSinceStart_; }
  WriteResult writeWaiting(const Sample* frames, int64_t count,
                           SoundClock::duration limit) override;
  const char* failure() const override { return failure_; }

 private:
  PortAudioOutput(PaStream* stream, int rate);
  void abandon();

  PaStream* stream_;
  int64_t bufferFrames_ = 0;
  int64_t periodFrames_ = 0;
  // Whether the stream has been written to with a wait since it started.
  bool waitedSinceStart_ = false;
  const char* failure_ = "";
};
