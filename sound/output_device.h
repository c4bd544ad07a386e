#pragma once

#include <portaudio.h>

#include <chrono>
#include <memory>
#include <string>

#include "sound/output.h"
#include "sound/play_clock.h"
#include "sound/silent_output.h"

// The device the library plays on: one output at a time (sound/output.h), the
// silent output while no device is open. A PortAudio device plays through a
// PortAudio stream, a JACK device (as PortAudio lists it) through a client of
// the library's own (sound/jack_output.h), and one that does not play at the
// stream's rate (a JACK server at 48000 Hz, a card without 44100 Hz) plays at
// its own, its frames converted on the way (sound/converted_output.h). One
// output of the device at most is ever open: a device opens again only once
// the output closed before it is gone.
class OutputDevice {
 public:
  OutputDevice() = default;
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;
  ~OutputDevice() { close(); }

  // Opens `device` for a stream at `rate`, or, when it refuses that rate, at
  // its own default rate, and proves that it plays: starts it, writes a little
  // more silence than it can hold and stops it. Returns FMOD_ERR_NONE or the
  // error code (FMOD_ERR_ALLOCATED while the output closed before is not yet
  // gone).
  int open(PaDeviceIndex device, int rate);
  // Opens the device opened last once more, by its host API and name, after
  // starting PortAudio anew so that a restarted server is seen (a JACK device
  // by its name alone), proves that it plays a block's worth on the clock
  // (sound/flow_watch.h), waiting in the sleeps of `clock`, which may cut the
  // proof short, and starts it. Returns FMOD_ERR_NONE or the error code.
  int reopen(PlayClock& clock);
  // Closes the device and PortAudio with it, for reopen() to open again: no
  // client of a sound server stays open, but for PortAudio's JACK client of a
  // server that went away (sound/portaudio_session.h). Each call returns within
  // a second.
  void suspend();
  // Whether suspend() closed the device; reopen() clears it.
  bool suspended() const { return suspended_; }
  // Back to the silent output, what the device held dropped. True once the
  // output is gone; false while a call into its library goes on, which the
  // next close(), open() or reopen() waits for.
  bool close();

  // Around a stream's blocks. `drain`: what the device holds is played first;
  // otherwise it is dropped. A stop that does not return within kStopLimit
  // (a server that is gone) leaves the device closed.
  bool start() { return output_->start(); }
  void stop(bool drain);

  // What the stream writes to; the silent output while no device is open.
  // Valid until the device is opened, closed or stopped.
  StreamOutput& output() { return *output_; }
  // Why the last output closed went wrong, if it did: a text that lives as
  // long as the process.
  const char* failureText() const { return failureText_; }
  // Whether a device was opened and is no longer (its stream closed after it
  // stopped taking sound, or left to PortAudio).
  bool wasLost() const { return !opened_ && !name_.empty(); }

 private:
  // Opens the JACK client named `name` through a client of ours, converted
  // to its rate.
  int open(PaDeviceIndex device, int rate, PlayClock& clock, bool again);
  int openJack(const std::string& name, int rate, PlayClock& clock, bool again);
  // `output` becomes the device's once it plays (sound/play_proof.h): a
  // block's worth on the clock, `again`; one that does not is closed.
  int take(std::unique_ptr<StreamOutput> output, int rate, PlayClock& clock, bool again);

  std::unique_ptr<StreamOutput> output_ = std::make_unique<SilentOutput>();
  // An output whose close has not yet returned.
  std::unique_ptr<StreamOutput> closing_;
  bool opened_ = false;
  // What reopen() opens again.
  PaHostApiTypeId hostApi_ = paInDevelopment;
  std::string name_;
  int rate_ = 0;
  bool suspended_ = false;
  const char* failureText_ = "";
};
