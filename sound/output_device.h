#pragma once

#include <portaudio.h>

#include <chrono>
#include <memory>
#include <string>

#include "sound/output.h"
#include "sound/silent_output.h"

// The device the library plays on: one output at a time (sound/output.h), the
// silent output while no device is open. A PortAudio device plays through a
// PortAudio stream, a JACK device (as PortAudio lists it) through a client of
// the library's own (sound/jack_output.h), and one that does not play at the
// stream's rate (a JACK server at 48000 Hz, a card without 44100 Hz) plays at
// its own, its frames converted on the way (sound/converted_output.h).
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
  // server that went away (sound/portaudio_session.h). Each call returns within
  // a second.
  void suspend();
  // Whether suspend() closed the device; reopen() clears it.
  bool suspended() const { return suspended_; }
  // Back to the silent output.
  void close();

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
  int openJack(const std::string& name, int rate);
  // Starts `output`, writes more silence than it can hold and stops it;
  // whether it played.
  bool playsSilence(StreamOutput& output, int rate);
  // `output` becomes the device's, once it plays.
  int take(std::unique_ptr<StreamOutput> output, int rate);

  std::unique_ptr<StreamOutput> output_ = std::make_unique<SilentOutput>();
  bool opened_ = false;
  // What reopen() opens again.
  PaHostApiTypeId hostApi_ = paInDevelopment;
  std::string name_;
  int rate_ = 0;
  bool suspended_ = false;
  const char* failureText_ = "";
};
