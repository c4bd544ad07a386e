#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pipe.h"

// A JACK client of the test's own that plays MIDI into a server's graph
// (support/midi_source.cpp) from the port NAME:out, flagged as a device's
// port when `physical`, as a MIDI keyboard's is. Ended when it goes.
class MidiSource {
 public:
  MidiSource(const std::string& name, bool physical, const std::vector<std::string>& environment,
             const std::string& logPath);
  ~MidiSource();
  MidiSource(const MidiSource&) = delete;
  MidiSource& operator=(const MidiSource&) = delete;

  // Whether its port is in the graph.
  bool ready() const { return ready_; }
  std::string port() const { return name_ + ":out"; }

  // Sends one event, given in hex ("90 4a 40"), or several in one period
  // ("b0 07 64, 90 4a 40"), and waits until they are in the graph: when the
  // period of the last began, in the steady clock's nanoseconds; nothing
  // when it was not sent within the patience.
  std::optional<int64_t> send(const std::string& hex);
  // Waits until JACK plays its port's connection, so that an event sent
  // after is taken; false when that has not come within the patience.
  bool waitConnected();
  // From now on `perSecond` events a second: notes, controllers, programs.
  void stream(int perSecond);

 private:
  void write(const std::string& line);

  std::string name_;
  Pipe input_;
  Pipe output_;
  std::unique_ptr<ChildProcess> process_;
  bool ready_ = false;
  int sent_ = 0;
  int connectedAsked_ = 0;
};
