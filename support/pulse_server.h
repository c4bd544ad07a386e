#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/private_folder.h"

// A PulseAudio server of the test's own: its runtime, state and home in a
// private folder, no configuration script of the system's, one null sink
// taking 16-bit stereo at 44100 Hz, clients let in through its own socket.
// Ended, and its folder removed, when it goes.
class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Whether it accepts clients; when not, log() tells why.
  bool ready() const { return ready_; }
  std::string log() const;

  // What a client needs in its environment to reach this server and no other.
  const std::vector<std::string>& environment() const { return environment_; }
  // The null sink's monitor, the source to record what was played.
  static constexpr const char* kMonitor = "synth_sink.monitor";
  // Where a test may keep its files.
  const PrivateFolder& folder() const { return folder_; }

 private:
  PrivateFolder folder_{"synth_pulse"};
  std::vector<std::string> environment_;
  std::unique_ptr<ChildProcess> server_;
  bool ready_ = false;
};
