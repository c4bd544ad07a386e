#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/sink_server.h"

// A PulseAudio server of the test's own: its runtime, state and home in a
// private folder, no configuration script of the system's, one null sink
// taking 16-bit stereo at 44100 Hz, clients let in through its own socket.
// Ended, and its folder removed, when it goes.
class PulseServer : public SinkServer {
 public:
  PulseServer();
  ~PulseServer() override;

  std::string log() const override;

  // Ends the server at once, as a crash or `kill -9` would; start() starts
  // it again on the same socket. start() returns whether it takes clients.
  void kill();
  bool start();
  // Sends the server a signal: SIGSTOP holds it still, answering no client,
  // until SIGCONT.
  void signal(int signalNumber) { server_->signal(signalNumber); }

 private:
  std::unique_ptr<ChildProcess> server_;
};
