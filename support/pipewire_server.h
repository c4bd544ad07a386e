#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/sink_server.h"

// A PipeWire server of the test's own, as a desktop runs it: pipewire,
// its session manager wireplumber, which links each new stream to the
// default sink, and pipewire-pulse, which takes PulseAudio's clients; with a
// D-Bus session bus of their own (wireplumber does not run without one). Its
// runtime, configuration, state and home are in a private folder; one null
// sink at 48000 Hz, PipeWire's own rate, so that a stream at 44100 Hz is
// converted in the server. JACK clients reach it too, through pw-jack.
// Ended, and its folder removed, when it goes.
class PipeWireServer : public SinkServer {
 public:
  PipeWireServer();
  ~PipeWireServer() override;

  // The logs of the bus and of the three programs.
  std::string log() const override;

  // The environment and the library path with which pw-jack runs a JACK
  // client on this server.
  std::vector<std::string> jackClientEnvironment() const;

  // Runs a PulseAudio or PipeWire tool (pactl, pw-jack jack_lsp...) against
  // this server to its end; whether it ended with exit code 0.
  bool run(const std::vector<std::string>& command, const std::string& logName) const;

 private:
  bool start();

  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> pipewire_;
  std::unique_ptr<ChildProcess> sessionManager_;
  std::unique_ptr<ChildProcess> pulse_;
};
