#include "midi/jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/asynchronous_signals.h"
#include "base/thread_end.h"
#include "base/wake_event.h"
#include "midi/record_ring.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kClientName = "synth";
constexpr const char* kPortName = "midi_in";
// Some 10 s of a dense stream between two passes of the main loop.
constexpr size_t kMessages = 16384;
constexpr size_t kNotices = 64;
// How often a server that is not there is tried again, as the sound is.
constexpr int kRetryMs = 2000;
// The wait between two looks at whether the thread has paused.
constexpr std::chrono::milliseconds kPoll{2};
// How long libjack's thread that told of a server gone gets to end.
constexpr std::chrono::milliseconds kGoneThreadLimit{1000};

}  // namespace

struct JackMidiInput::Shared {
  explicit Shared(Settings s) : settings(std::move(s)) {}

  const Settings settings;
  RecordRing<MidiMessage> messages{kMessages};
  RecordRing<MidiNotice> notices{kNotices};
  // The main loop's: signalled once per wait, whoever signals.
  WakeEvent mainWake;
  std::atomic<int32_t> mainWakePending{0};
  // The thread's.
  WakeEvent keeperWake;
  std::atomic<int32_t> stopping{0};
  std::atomic<int32_t> pauses{0};  // asked: odd while paused
  std::atomic<int32_t> pausesDone{0};
  // From JACK's notification thread.
  std::atomic<int32_t> portsAppeared{0};
  std::atomic<int32_t> serverGone{0};
  std::atomic<int32_t> goneThread{0};  // the kernel id of the thread that told
  // The thread's own, and the process callback's while the client is active.
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;

  void wakeMain() {
    if (mainWakePending.exchange(1) == 0) {
      mainWake.signal();
    }
  }

  void tell(MidiNotice::Kind kind, const std::string& text = {}, int32_t seconds = 0) {
    MidiNotice notice{kind, seconds, {}};
    std::snprintf(notice.text, sizeof notice.text, "%s", text.c_str());
    notices.push(notice);
    wakeMain();
  }
};

namespace {

using Shared = JackMidiInput::Shared;

// The process callback: no allocation, no lock, and no system call but the
// wake-up.
int takeEvents(jack_nframes_t frames, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  void* const buffer = jack_port_get_buffer(s.port, frames);
  const uint32_t count = jack_midi_get_event_count(buffer);
  bool taken = false;
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) {
      continue;
    }
    if (const auto message = decodeMidiMessage({event.buffer, event.size}, s.settings.channel)) {
      taken = s.messages.push(*message) || taken;
    }
  }
  if (taken) {
    s.wakeMain();
  }
  return 0;
}

void portRegistered(jack_port_id_t, int registered, void* arg) {
  if (registered != 0) {
    Shared& s = *static_cast<Shared*>(arg);
    s.portsAppeared.store(1);
    s.keeperWake.signal();
  }
}

void serverGone(void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  s.goneThread.store(callingThreadId());
  s.serverGone.store(1);
  s.keeperWake.signal();
}

// Why no server took the client, from what jack_client_open told.
const char* refusal(jack_status_t status) {
  if ((status & JackVersionError) != 0) {
    return "it speaks another version of JACK's protocol";
  }
  if ((status & JackShmFailure) != 0) {
    return "its shared memory cannot be reached";
  }
  if ((status & JackServerFailed) != 0) {
    return "none answers";
  }
  return "it refused the client";
}

// The thread that keeps the client: opens it, connects its sources, closes
// it when the server goes away or the process stops, and opens it again.
class Keeper {
 public:
  explicit Keeper(Shared& s) : s_(s) {}

  void run() {
    while (s_.stopping.load() == 0) {
      const int32_t pauses = s_.pauses.load();
      if (pauses % 2 == 1) {
        close();
        s_.pausesDone.store(pauses);
        wait(-1);
        continue;
      }
      if (s_.client == nullptr && !open()) {
        wait(kRetryMs);
        continue;
      }
      wait(-1);
      if (s_.serverGone.exchange(0) != 0) {
        lostAt_ = Clock::now();
        s_.tell(MidiNotice::Kind::lost);
        // Closed once libjack's thread that told has ended (base/thread_end.h).
        waitForThreadEnd(s_.goneThread.exchange(0), kGoneThreadLimit);
        close();
      } else if (s_.portsAppeared.exchange(0) != 0 && s_.client != nullptr) {
        connectSources();
      }
    }
    close();
  }

 private:
  void wait(int timeoutMs) {
    pollfd waiting{s_.keeperWake.fd(), POLLIN, 0};
    poll(&waiting, 1, timeoutMs);
    s_.keeperWake.take();
  }

  bool open() {
    jack_status_t status{};
    jack_client_t* const client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (client == nullptr) {
      if (!told_) {
        told_ = true;
        s_.tell(MidiNotice::Kind::noServer, refusal(status));
      }
      return false;
    }
    s_.client = client;
    s_.port = jack_port_register(client, kPortName, JACK_DEFAULT_MIDI_TYPE,
                                 JackPortIsInput | JackPortIsTerminal, 0);
    s_.serverGone.store(0);
    bool ready = s_.port != nullptr && jack_set_process_callback(client, takeEvents, &s_) == 0 &&
                 jack_set_port_registration_callback(client, portRegistered, &s_) == 0;
    if (ready) {
      jack_on_shutdown(client, serverGone, &s_);
      ready = jack_activate(client) == 0;
    }
    if (!ready) {
      close();
      if (!told_) {
        told_ = true;
        s_.tell(MidiNotice::Kind::noServer, "it refused the MIDI input");
      }
      return false;
    }
    if (!opened_) {
      s_.tell(MidiNotice::Kind::playing, jack_port_name(s_.port));
    } else if (lostAt_) {
      const auto lost = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *lostAt_);
      s_.tell(MidiNotice::Kind::back, {}, static_cast<int32_t>(lost.count()));
    }
    told_ = true;
    opened_ = true;
    lostAt_.reset();
    connectSources();
    return true;
  }

  // Connects what is there and not yet connected: the source, or every
  // physical MIDI output.
  void connectSources() {
    std::vector<std::string> sources;
    if (!s_.settings.source.empty()) {
      if (jack_port_by_name(s_.client, s_.settings.source.c_str()) != nullptr) {
        sources.push_back(s_.settings.source);
      }
    } else if (const char** ports = jack_get_ports(s_.client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                                   JackPortIsPhysical | JackPortIsOutput)) {
      for (const char** p = ports; *p != nullptr; ++p) {
        sources.emplace_back(*p);
      }
      jack_free(ports);
    }
    for (const std::string& source : sources) {
      if (jack_port_connected_to(s_.port, source.c_str()) == 0 &&
          jack_connect(s_.client, source.c_str(), jack_port_name(s_.port)) == 0 &&
          announced_.insert(source).second) {
        s_.tell(MidiNotice::Kind::connected, source);
      }
    }
  }

  // A server that went away answers at once; the caller's limits bound a
  // server that does not answer at all.
  void close() {
    if (s_.client != nullptr) {
      jack_client_close(s_.client);
      s_.client = nullptr;
      s_.port = nullptr;
    }
  }

  Shared& s_;
  // Whether the first try has been told of, and whether a client ever opened.
  bool told_ = false;
  bool opened_ = false;
  std::optional<Clock::time_point> lostAt_;
  std::set<std::string> announced_;
};

void ignoreMessage(const char*) {}

}  // namespace

JackMidiInput::~JackMidiInput() {
  stop(std::chrono::milliseconds(300));
}

bool JackMidiInput::start(const Settings& settings) {
  auto shared = std::make_shared<Shared>(settings);
  if (!shared->messages.ready() || !shared->notices.ready() || shared->mainWake.fd() < 0 ||
      shared->keeperWake.fd() < 0) {
    return false;
  }
  // libjack prints its diagnostics (a server that is not there, at every
  // try) on the terminal; the input's notices say what matters. Set here, on
  // the calling thread, before the input's thread talks to JACK.
  jack_set_error_function(ignoreMessage);
  jack_set_info_function(ignoreMessage);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> endedFuture = ended->get_future();
  try {
    // The input's thread, and every thread libjack starts from it, takes no
    // asynchronous signal.
    const AsynchronousSignalsBlocked fromItsStart;
    std::thread keeper([shared, ended] {
      Keeper(*shared).run();
      ended->set_value();
    });
    pthread_setname_np(keeper.native_handle(), "midi");
    keeper.detach();
  } catch (const std::system_error&) {
    return false;
  }
  shared_ = std::move(shared);
  ended_ = std::move(endedFuture);
  return true;
}

int JackMidiInput::wakeFd() const {
  return shared_ ? shared_->mainWake.fd() : -1;
}

void JackMidiInput::takeWake() {
  if (shared_) {
    shared_->mainWakePending.exchange(0);
    shared_->mainWake.take();
  }
}

std::optional<MidiMessage> JackMidiInput::nextMessage() {
  return shared_ ? shared_->messages.pop() : std::nullopt;
}

std::optional<MidiNotice> JackMidiInput::nextNotice() {
  return shared_ ? shared_->notices.pop() : std::nullopt;
}

uint32_t JackMidiInput::droppedMessages() const {
  return shared_ ? shared_->messages.dropped() : 0;
}

void JackMidiInput::pause(std::chrono::milliseconds limit) {
  if (!shared_ || shared_->pauses.load() % 2 == 1) {
    return;
  }
  const int32_t asked = shared_->pauses.fetch_add(1) + 1;
  shared_->keeperWake.signal();
  const auto giveUpAt = Clock::now() + limit;
  while (shared_->pausesDone.load() != asked && Clock::now() < giveUpAt) {
    std::this_thread::sleep_for(kPoll);
  }
}

void JackMidiInput::resume() {
  if (shared_ && shared_->pauses.load() % 2 == 1) {
    shared_->pauses.fetch_add(1);
    shared_->keeperWake.signal();
  }
}

void JackMidiInput::stop(std::chrono::milliseconds limit) {
  if (!shared_) {
    return;
  }
  shared_->stopping.store(1);
  shared_->keeperWake.signal();
  ended_.wait_for(limit);
  shared_.reset();
}
