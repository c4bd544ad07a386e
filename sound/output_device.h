#pragma once

#include <portaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/clock.h"
#include "sound/jack_output.h"
#include "sound/rate_converter.h"

// How one block's write went: all of it taken (after the device ran out of
// frames, for underflowed), refused, not taken in time, or cut short by the
// writer's wait.
enum class WriteResult { played, underflowed, failed, stalled, interrupted };

// A writer's wait for room: sleeps until the time given; false when the
// writer is to give up at once.
using WaitUntil = std::function<bool(SoundClock::time_point)>;

// The FMOD_ERR_* code for a PortAudio error from opening a device.
int openErrorCode(PaError error);

// The output that the library plays on: a PortAudio device taking 16-bit
// stereo frames, or a JACK device (as PortAudio lists them) played through a
// client of the library's own (sound/jack_output.h), written no more than it
// has room for, or, when none is open, the silent output that takes every
// block at once. A device that does not play at the stream's
// rate (a JACK server at 48000 Hz, a card without 44100 Hz) plays at its own,
// and the frames are converted on the way; frame counts are the stream's.
class OutputDevice {
 public:
  OutputDevice() = default;
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;
  ~OutputDevice() { close(); }

  // Opens `device` for a stream at `rate`, or, when it refuses that rate, at
  // its own default rate, and proves that it plays: starts it, writes a little
  // more silence than it can hold and stops it. Returns FMOD_ERR_NONE or the
  // error code.
  int open(PaDeviceIndex device, int rate);
  // Opens the device opened last once more, by its host API and name, after
  // starting PortAudio anew so that a restarted server is seen (a JACK device
  // by its name alone), and starts it.
  // Returns FMOD_ERR_NONE or the error code.
  int reopen();
  // Closes the device and PortAudio with it, for reopen() to open again: no
  // client of a sound server stays open, but for PortAudio's JACK client of a
  // server that went away (sound/portaudio_session.h). Each call returns within a
  // second.
  void suspend();
  // Whether suspend() closed the device; reopen() clears it.
  bool suspended() const { return suspended_; }
  // Back to the silent output. A close that does not return within
  // kCloseLimit leaves the stream to PortAudio.
  void close();

  // Around a stream's blocks. `drain`: what the device holds is played first;
  // otherwise it is dropped. A stop that does not return within kStopLimit
  // (a server that is gone) leaves the stream to PortAudio, and the device is
  // the silent output from then on.
  bool start();
  void stop(bool drain);

  // Writes the frames as the device makes room for them, waiting through
  // `waitUntil` in small steps, and gives up (stalled) when the device takes
  // no frame for `patience` past the time what it holds has played
  // (sound/take_watch.h). Never waits inside PortAudio.
  WriteResult write(const int16_t* frames, int64_t frameCount, SoundClock::duration patience,
                    const WaitUntil& waitUntil);
  // PortAudio's words for why the last write that did not play went wrong,
  // or ours for a device that stopped taking frames: a text that lives as
  // long as the process. (PortAudio leaves the host's own words unset for a
  // failed write.)
  const char* failureText() const { return failureText_; }
  // Whether a device was opened and is no longer (its stream closed after it
  // stopped taking sound, or left to PortAudio).
  bool wasLost() const { return !opened() && !name_.empty(); }
  // The stream's frames that can be written now without waiting; -1 when the
  // device fails (failureText() tells why).
  int64_t room();
  // Frames written that the device still holds, as far as it tells; 0 when
  // it does not.
  int64_t pendingFrames() const;
  // Whether `frames` can be written without waiting for room.
  bool hasRoomFor(int64_t frames) const;
  // The step in which the device takes the frames it holds, in frames; 0 when
  // it does not say.
  int64_t periodFrames() const { return periodFrames_; }

 private:
  bool opened() const { return stream_ != nullptr || jack_.isOpen(); }
  PaError openAt(PaDeviceIndex device, const PaDeviceInfo& info, int rate, PaSampleFormat format);
  // Opens the JACK client named `name` through a client of ours.
  int openJack(const std::string& name, int rate);
  // Proves that an open device plays.
  int proven();
  bool playsSilence();
  PaError writeAsFloats(const int16_t* frames, int64_t frameCount);
  // Writes `frame`, one frame, waiting for room inside PortAudio for at most
  // `limit` (which starts a stream that has not started). A frame that the
  // rate converter keeps for now is written with a later one.
  WriteResult writeWaiting(const int16_t* frame, SoundClock::duration limit);
  // Writes frames of the device; they fit.
  PaError put(const float* frames, int64_t frameCount);
  // The device's frames that can be written now; -1 when it fails.
  int64_t deviceRoom() const;
  void abandonStream();
  // How long what the device holds takes to play.
  SoundClock::duration heldTime() const;
  void stop(bool drain, std::chrono::milliseconds limit);
  // The stream's frames that play as long as `frames` of the device.
  int64_t streamFrames(int64_t frames) const {
    return converter_ ? converter_->toStreamFrames(frames) : frames;
  }

  PaStream* stream_ = nullptr;
  JackOutput jack_;
  // Whether a PortAudio stream has been written to with a wait since it
  // started, which is what starts it.
  bool waitedSinceStart_ = false;
  int32_t jackUnderflows_ = 0;
  // What reopen() opens again.
  PaHostApiTypeId hostApi_ = paInDevelopment;
  std::string name_;
  int rate_ = 0;
  bool suspended_ = false;
  int64_t bufferFrames_ = 0;
  int64_t periodFrames_ = 0;
  const char* failureText_ = "";
  // Set for a device that takes 32-bit float frames: a stretch of the block,
  // converted.
  std::vector<float> floatFrames_;
  // Set for a device at another rate than the stream's; it takes floats.
  std::unique_ptr<RateConverter> converter_;
};
