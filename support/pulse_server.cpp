/*
 * Starts one pulseaudio process with a null sink and a native socket in the private runtime
 * folder, and counts it as ready once that socket accepts a connection.
 */
#include "support/pulse_server.h"

#include <chrono>
#include <csignal>

PulseServer::PulseServer() : SinkServer("synth_pulse") {
  // Set before start() since the server itself runs with environment_.
  setClientEnvironment(runtime() / "native");
  ready_ = start();
}

bool PulseServer::start() {
  const std::filesystem::path socketPath = runtime() / "native";
  // --system=no with a runtime path of its own lets it run as root too.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{
          "pulseaudio", "--daemonize=no", "--system=no", "-n", "--use-pid-file=no",
          "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr", "-L",
          std::string("module-null-sink sink_name=") + kSink +
              " rate=44100 format=s16le channels=2",
          "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath.string()},
      environment_, (folder_ / "pulse.log").string());
  return waitForSocket(*server_, socketPath, std::chrono::steady_clock::now() + kStartPatience);
}

void PulseServer::kill() {
  server_->signal(SIGKILL);
  // Waits for the process to end, so that a following start() does not race the dead one.
  server_->waitForExit();
}

PulseServer::~PulseServer() {
  server_.reset();
}

std::string PulseServer::log() const {
  return folder_.read("pulse.log");
}
