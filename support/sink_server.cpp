/*
 * Holds what both servers share: the private folder with its home and runtime directories, the
 * environment that points clients at the server, and the check that a server's socket takes
 * connections.
 */
#include "support/sink_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace {

bool accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed and at most one byte short of the field is copied, so sun_path stays
  // NUL-terminated; a longer path is cut.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

SinkServer::SinkServer(const std::string& folderPrefix) : folder_(folderPrefix) {
  std::filesystem::create_directories(home());
  std::filesystem::create_directories(runtime());
  // Replaces the mode with owner-only access.
  std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
}

std::vector<std::string> SinkServer::recordMonitor(const std::vector<std::string>& options) {
  std::vector<std::string> command = {"parec",        "--device",         kMonitor,
                                      "--raw",        "--format=s16le",   "--rate=44100",
                                      "--channels=2", "--latency-msec=50"};
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

void SinkServer::setClientEnvironment(const std::filesystem::path& socketPath) {
  {
    // A client that cannot reach this server must fail, not start another.
    std::ofstream clientConfig(folder_ / "client.conf");
    clientConfig << "autospawn = no\n";
  }
  // Replaces any earlier environment; both server kinds call it before adding anything of their
  // own.
  environment_ = {"PULSE_SERVER=unix:" + socketPath.string(),
                  "PULSE_RUNTIME_PATH=" + runtime().string(),
                  "PULSE_STATE_PATH=" + (home() / "state").string(),
                  "PULSE_CLIENTCONFIG=" + (folder_ / "client.conf").string(),
                  std::string("PULSE_SINK=") + kSink,
                  "XDG_RUNTIME_DIR=" + runtime().string(),
                  "XDG_CONFIG_HOME=" + (home() / "config").string(),
                  "XDG_STATE_HOME=" + (home() / "state").string(),
                  "HOME=" + home().string()};
}

bool SinkServer::waitForSocket(ChildProcess& server, const std::filesystem::path& socketPath,
                               std::chrono::steady_clock::time_point giveUp) {
  // Polls every 20 ms and returns false as soon as the server has exited or the deadline has
  // passed, without waiting out the rest.
  while (server.running() && std::chrono::steady_clock::now() < giveUp) {
    if (accepts(socketPath.string())) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
