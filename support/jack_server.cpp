#include "support/jack_server.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

// A server starts in well under a second; a loaded machine takes longer.
constexpr const char* kStartPatienceSeconds = "30";
// The machine's registry of JACK servers holds eight, shared by every JACK
// server on it, other tests' included: a server that finds it full waits for
// one of them to end, as long as this.
constexpr auto kRegistryPatience = std::chrono::seconds(120);

// The names the tests' servers take, the first that no running server has.
// JACK reclaims the registry entry of a server of the same name that died
// without unregistering (killed, or its test killed), so with names that
// recur such entries never fill the registry for good.
constexpr int kNames = 8;

std::string nameOf(int slot) {
  return "synth_test_" + std::to_string(slot);
}

}  // namespace

JackServer::JackServer(int rate) : rate_(rate) {
  const std::filesystem::path home = folder_ / "home";
  const std::filesystem::path runtime = folder_ / "runtime";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const auto giveUp = std::chrono::steady_clock::now() + kRegistryPatience;
  for (int slot = 0;; slot = (slot + 1) % kNames) {
    if (slot == 0 && !name_.empty()) {
      // Every name taken: one of them ends first.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    name_ = nameOf(slot);
    // A client that lists ALSA's devices asks PulseAudio's client library
    // whether a server runs; with no runtime folder of its own that library
    // leaves a folder behind in the temporary directory.
    environment_ = {"JACK_DEFAULT_SERVER=" + name_, "JACK_NO_START_SERVER=1",
                    "JACK_NO_AUDIO_RESERVATION=1", "HOME=" + home.string(),
                    "XDG_RUNTIME_DIR=" + runtime.string()};
    ready_ = start();
    if (ready_ || log().find("already active") == std::string::npos ||
        std::chrono::steady_clock::now() > giveUp) {
      return;
    }
  }
}

bool JackServer::start() {
  const auto giveUp = std::chrono::steady_clock::now() + kRegistryPatience;
  for (;;) {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"jackd", "--name", name_, "-d", "dummy", "--rate",
                                 std::to_string(rate_), "--period", "1024", "--capture", "0",
                                 "--playback", "2"},
        environment_, (folder_ / "jackd.log").string());
    ChildProcess waiter(
        {"jack_wait", "--server", name_, "--wait", "--timeout", kStartPatienceSeconds},
        environment_, (folder_ / "jack_wait.log").string());
    // A server that cannot start ends at once, and jack_wait would wait on.
    while (waiter.running() && server_->running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!waiter.running()) {
      // Found, and ours: not another server of the same name.
      return waiter.waitForExit() == 0 && server_->running();
    }
    if (log().find("Too many servers already active") == std::string::npos ||
        std::chrono::steady_clock::now() > giveUp) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void JackServer::kill() {
  server_->end();
}

JackServer::~JackServer() {
  server_.reset();
  // The server's semaphores and sockets, which JACK leaves in /dev/shm under
  // the server's name.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    if (file.find("_" + name_ + "_") != std::string::npos) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

bool JackServer::run(const std::vector<std::string>& command, const std::string& logName) const {
  ChildProcess tool(command, environment_, (folder_ / logName).string());
  return tool.waitForExit() == 0;
}

std::string JackServer::log() const {
  return folder_.read("jackd.log");
}
