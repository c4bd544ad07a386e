/*
 * Starts a private PipeWire stack for the tests: writes a drop-in configuration that declares the
 * null sink, then starts the session bus, pipewire, wireplumber and pipewire-pulse in that order,
 * waiting on each socket before going on. Startup counts as done once pactl reports the null sink
 * as the default. Tools and logs use the same environment, and the destructor ends the processes
 * in the reverse order.
 */
#include "support/pipewire_server.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A tool asks the server one thing; a server that takes its connection and
// never answers must not hold the test.
constexpr const char* kToolPatienceSeconds = "10";

constexpr const char* kLogs[] = {"dbus.log", "pipewire.log", "wireplumber.log",
                                 "pipewire-pulse.log"};

}  // namespace

PipeWireServer::PipeWireServer() : SinkServer("synth_pipewire") {
  // Comes first because setClientEnvironment replaces environment_ as a whole, and the two
  // variables pushed below would be lost otherwise.
  setClientEnvironment(runtime() / "native");
  // Under the XDG_CONFIG_HOME that setClientEnvironment gives the server, so pipewire finds this
  // drop-in.
  const std::filesystem::path conf = home() / "config" / "pipewire" / "pipewire.conf.d";
  std::filesystem::create_directories(conf);
  {
    std::ofstream sink(conf / "synth-sink.conf");
    sink << "context.objects = [\n"
            "  { factory = adapter\n"
            "    args = {\n"
            "      factory.name = support.null-audio-sink\n"
            "      node.name = "
         << kSink
         << "\n"
            "      media.class = Audio/Sink\n"
            "      audio.position = [ FL FR ]\n"
            "      audio.rate = 48000\n"
            "      monitor.channel-volumes = true\n"
            "    }\n"
            "  }\n"
            "]\n";
  }
  environment_.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime() / "bus").string());
  environment_.push_back("PIPEWIRE_RUNTIME_DIR=" + runtime().string());
  ready_ = start();
}

bool PipeWireServer::start() {
  // One deadline for every wait, so all of start() is bounded by kStartPatience rather than each
  // step.
  const auto giveUp = std::chrono::steady_clock::now() + kStartPatience;
  bus_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + (runtime() / "bus").string()},
      environment_, (folder_ / "dbus.log").string());
  if (!waitForSocket(*bus_, runtime() / "bus", giveUp)) {
    return false;
  }
  pipewire_ = std::make_unique<ChildProcess>(std::vector<std::string>{"pipewire"}, environment_,
                                             (folder_ / "pipewire.log").string());
  if (!waitForSocket(*pipewire_, runtime() / "pipewire-0", giveUp)) {
    return false;
  }
  // wireplumber has no socket to wait on; whether it is working is checked by the pactl loop
  // below.
  sessionManager_ =
      std::make_unique<ChildProcess>(std::vector<std::string>{"wireplumber"}, environment_,
                                     (folder_ / "wireplumber.log").string());
  pulse_ = std::make_unique<ChildProcess>(std::vector<std::string>{"pipewire-pulse"}, environment_,
                                          (folder_ / "pipewire-pulse.log").string());
  if (!waitForSocket(*pulse_, runtime() / "native", giveUp)) {
    return false;
  }
  // The session manager has looked at the sink once it is the default.
  while (sessionManager_->running() && std::chrono::steady_clock::now() < giveUp) {
    // timeout ends a pactl that hangs after 10 seconds, so each try stays bounded even when the
    // server never answers.
    if (run({"timeout", kToolPatienceSeconds, "pactl", "info"}, "pactl.log") &&
        folder_.read("pactl.log").find(std::string("Default Sink: ") + kSink + "\n") !=
            std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Reached when wireplumber has exited or the deadline passed before the sink became the default.
  return false;
}

PipeWireServer::~PipeWireServer() {
  // Clients first, the bus last.
  pulse_.reset();
  sessionManager_.reset();
  pipewire_.reset();
  bus_.reset();
}

std::vector<std::string> PipeWireServer::jackClientEnvironment() const {
  std::vector<std::string> environment = environment_;
  // ${LIB} is the dynamic loader's own: the folder of this machine's libraries.
  environment.push_back("LD_LIBRARY_PATH=/usr/${LIB}/pipewire-0.3/jack");
  return environment;
}

bool PipeWireServer::run(const std::vector<std::string>& command,
                         const std::string& logName) const {
  ChildProcess tool(command, environment_, (folder_ / logName).string());
  return tool.waitForExit() == 0;
}

// Each log comes under a heading, and a log that was never written reads as an empty string.
std::string PipeWireServer::log() const {
  std::string text;
  for (const char* name : kLogs) {
    text += std::string("== ") + name + "\n" + folder_.read(name);
  }
  return text + "== pactl info\n" + folder_.read("pactl.log");
}
