#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "midi/midi_message.h"

// What the MIDI input tells the user, in the order it happened.
struct MidiNotice {
  enum class Kind : uint8_t {
    playing,    // the input is open for the first time: `text` is its port
    noServer,   // no server took the client at the first try: `text` is why
    connected,  // `text`, a port, is connected to the input, for the first time
    lost,       // the server went away
    back,       // the server took the client again, `seconds` after the loss
  };
  Kind kind;
  int32_t seconds;
  char text[160];
};

// MIDI from JACK (or PipeWire's JACK): a JACK client of its own named
// "synth" (JACK gives a second client of that name a name of its own, such as
// "synth-01") with one MIDI input port, midi_in. It is connected to `source`,
// or without one to every physical MIDI output port, now and whenever one
// appears. A server that is not there, or goes away, is tried again every
// 2 s.
//
// JACK's process callback decodes each event, keeps the messages the synth
// acts on, pushes them into a lock-free ring and signals wakeFd(): no lock,
// no allocation, and no system call but that one. Everything else that talks
// to the server (opening, connecting, closing) runs on the input's own thread,
// which takes no asynchronous signal, and neither do the threads libjack
// starts from it; the caller never waits on the server longer than the
// limits it gives.
class JackMidiInput {
 public:
  struct Settings {
    std::string source;  // a port name; empty: every physical MIDI output
    int channel = kEveryChannel;
  };

  JackMidiInput() = default;
  ~JackMidiInput();
  JackMidiInput(const JackMidiInput&) = delete;
  JackMidiInput& operator=(const JackMidiInput&) = delete;

  // Starts the input's thread, which opens the client. False when the thread
  // or its descriptors could not be had.
  bool start(const Settings& settings);

  // Readable when messages or notices wait; -1 before start.
  int wakeFd() const;
  // Empties wakeFd(); then nextMessage() and nextNotice() give all that came
  // before.
  void takeWake();
  std::optional<MidiMessage> nextMessage();
  std::optional<MidiNotice> nextNotice();
  // Messages that did not fit into the ring.
  uint32_t droppedMessages() const;

  // Closes the client, waiting at most `limit`, while the process is
  // stopped: a JACK server drops a client that does not answer. resume()
  // opens it again.
  void pause(std::chrono::milliseconds limit);
  void resume();
  // Closes the client and ends the thread, waiting at most `limit`; a thread
  // held up by a server that does not answer is left to end by itself.
  void stop(std::chrono::milliseconds limit);

  // What the thread, JACK's callbacks and the caller share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::future<void> ended_;
};
