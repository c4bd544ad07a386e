#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/private_folder.h"

// A sound server of a test's own that speaks PulseAudio's protocol and plays
// into one null sink: PulseAudio itself (pulse_server.h) or PipeWire with
// pipewire-pulse (pipewire_server.h). Programs reach it through ALSA's
// "default" device, which the pulse plugin routes to it, and the sink's
// monitor records what they play (parec). Its files live in a private folder,
// removed when it goes.
class SinkServer {
 public:
  virtual ~SinkServer() = default;
  SinkServer(const SinkServer&) = delete;
  SinkServer& operator=(const SinkServer&) = delete;

  // Whether it takes clients; when not, log() tells why.
  bool ready() const { return ready_; }
  virtual std::string log() const = 0;

  // What a client needs in its environment to reach this server and no other.
  const std::vector<std::string>& environment() const { return environment_; }
  // Where a test may keep its files.
  const PrivateFolder& folder() const { return folder_; }

  // The null sink, and its monitor: the source to record what was played.
  static constexpr const char* kSink = "synth_sink";
  static constexpr const char* kMonitor = "synth_sink.monitor";
  // parec's command to record the monitor as 16-bit stereo frames at
  // 44100 Hz on its standard output, with `options` added (a later
  // --latency-msec wins). The frames come in fragments of 50 ms, so that the
  // count read at a moment is where the sink stands; parec's own fragment is
  // 2 s, which a count taken at a key would lag by up to that.
  static std::vector<std::string> recordMonitor(const std::vector<std::string>& options = {});

 protected:
  // A server starts in well under a second; a loaded machine takes longer.
  static constexpr auto kStartPatience = std::chrono::seconds(30);

  explicit SinkServer(const std::string& folderPrefix);
  // The private runtime folder, the home and their settings for clients (and
  // the server) whose PulseAudio socket is `socketPath`; no client starts a
  // server of its own.
  std::filesystem::path runtime() const { return folder_ / "runtime"; }
  std::filesystem::path home() const { return folder_ / "home"; }
  void setClientEnvironment(const std::filesystem::path& socketPath);
  // Waits while `server` runs until `socketPath` takes connections.
  static bool waitForSocket(ChildProcess& server, const std::filesystem::path& socketPath,
                            std::chrono::steady_clock::time_point giveUp);

  PrivateFolder folder_;
  std::vector<std::string> environment_;
  bool ready_ = false;
};
