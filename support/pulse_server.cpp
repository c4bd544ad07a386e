#include "support/pulse_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// A server starts in well under a second; a loaded machine takes longer.
constexpr auto kStartPatience = std::chrono::seconds(30);

bool accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

PulseServer::PulseServer() {
  const std::filesystem::path home = folder_ / "home";
  const std::filesystem::path runtime = folder_ / "runtime";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string socketPath = (runtime / "native").string();
  {
    // A client that cannot reach this server must fail, not start another.
    std::ofstream clientConfig(folder_ / "client.conf");
    clientConfig << "autospawn = no\n";
  }
  environment_ = {"PULSE_SERVER=unix:" + socketPath,
                  "PULSE_RUNTIME_PATH=" + runtime.string(),
                  "PULSE_STATE_PATH=" + (home / "state").string(),
                  "PULSE_CLIENTCONFIG=" + (folder_ / "client.conf").string(),
                  "PULSE_SINK=synth_sink",
                  "XDG_RUNTIME_DIR=" + runtime.string(),
                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                  "HOME=" + home.string()};
  // --system=no with a runtime path of its own lets it run as root too.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{
          "pulseaudio", "--daemonize=no", "--system=no", "-n", "--use-pid-file=no",
          "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr", "-L",
          "module-null-sink sink_name=synth_sink rate=44100 format=s16le channels=2", "-L",
          "module-native-protocol-unix auth-anonymous=1 socket=" + socketPath},
      environment_, (folder_ / "pulse.log").string());
  const auto giveUp = std::chrono::steady_clock::now() + kStartPatience;
  while (server_->running() && std::chrono::steady_clock::now() < giveUp) {
    if (accepts(socketPath)) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PulseServer::~PulseServer() {
  server_.reset();
}

std::string PulseServer::log() const {
  return folder_.read("pulse.log");
}
