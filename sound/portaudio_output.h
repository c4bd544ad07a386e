#pragma once

#include <portaudio.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "sound/bounded_call.h"
#include "sound/output.h"

// The FMOD_ERR_* code for a PortAudio error from opening a device.
int openErrorCode(PaError error);

// A PortAudio stream on one device, taking frames of `Sample` (int16_t or
// float) at the rate it was opened at, written only as the device makes room.
// Nothing is written that does not fit, so no write waits inside PortAudio
// (where a write into a stream that a server no longer plays would wait for
// ever, and could not be ended). Calls that can wait on a server that is gone
// (stop, close) return within a limit, the call going on without them.
// Closing aborts the stream, dropping what it holds, once a stop left behind
// has returned, then closes it: the stream is gone only once all of that has
// returned. A close that misses its limit leaves PortAudio running for good
// (sound/portaudio_session.h).
template <typename Sample>
class PortAudioOutput : public Output<Sample> {
 public:
  // Opens `device` at `rate`, with room for kOutputBufferSeconds at least;
  // nullptr, and `error` set, when PortAudio refuses.
  static std::unique_ptr<PortAudioOutput> open(PaDeviceIndex device, const PaDeviceInfo& info,
                                               int rate, PaError& error);
  // A stream still closing is left to its call.
  ~PortAudioOutput() override;
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  bool start() override;
  bool stop(bool drain, std::chrono::milliseconds limit) override;
  bool close() override;
  int64_t room() override;
  int64_t held() const override;
  int64_t periodFrames() const override { return periodFrames_; }
  WriteResult write(const Sample* frames, int64_t count) override;
  const char* failure() const override { return failure_; }

 private:
  PortAudioOutput(PaStream* stream, int rate);

  PaStream* stream_;
  // A stop that did not return in time: the stream plays no more, and is
  // closed once it has returned.
  std::optional<BoundedCall> pending_;
  std::optional<BoundedCall> closing_;
  int64_t bufferFrames_ = 0;
  int64_t periodFrames_ = 0;
  const char* failure_ = "";
};
