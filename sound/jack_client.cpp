#include "sound/jack_client.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/asynchronous_signals.h"
#include "base/stream_format.h"
#include "base/thread_end.h"
#include "sound/bounded_call.h"
#include "sound/client_name.h"

namespace {

constexpr size_t kFrameBytes = kChannels * sizeof(float);
constexpr const char* kPortNames[kChannels] = {"out_0", "out_1"};
// Closing waits on the server; a server that is gone answers at once, one
// that is stopped never.
constexpr std::chrono::milliseconds kCloseLimit{300};
// How long libjack's thread that told of a server gone gets to end, within
// the close's limit.
constexpr std::chrono::milliseconds kGoneThreadLimit{200};
// The wait between two looks at what the callback has done: a fraction of a
// period.
constexpr std::chrono::milliseconds kPoll{2};
constexpr const char* kServerGone = "the JACK server went away";
constexpr const char* kRateChanged = "the JACK server changed its rate";

}  // namespace

// What the process callback and JACK's other threads share with the writer.
// The callback alone reads the ring and writes `framesTaken` and `wasFull`;
// the writer alone writes into the ring and writes `framesWritten`.
struct JackClient::Shared {
  jack_client_t* client = nullptr;
  jack_port_t* ports[kChannels] = {};
  jack_ringbuffer_t* ring = nullptr;
  int32_t openedRate = 0;
  std::atomic<int32_t> rate{0};
  std::atomic<int32_t> period{0};
  std::atomic<int32_t> serverGone{0};
  std::atomic<int32_t> goneThread{0};  // the kernel id of the thread that told
  std::atomic<int32_t> playing{0};
  std::atomic<int32_t> dropsAsked{0};
  std::atomic<int32_t> dropsDone{0};
  std::atomic<int32_t> underflows{0};
  // Frames written into the ring and frames taken out of it, wrapping
  // counts, each stored with release order after its copy and acquired by
  // the other side before it touches the ring: the callback reads only what
  // the writer has written, the writer overwrites only what the callback has
  // taken. libjack's own barriers order the same copies, but outside the
  // language's rules and out of ThreadSanitizer's sight.
  std::atomic<uint32_t> framesWritten{0};
  std::atomic<uint32_t> framesTaken{0};
  bool wasFull = false;

  ~Shared() {
    if (ring != nullptr) {
      jack_ringbuffer_free(ring);
    }
  }
};

namespace {

using Shared = JackClient::Shared;

void silence(float* const* out, jack_nframes_t from, jack_nframes_t to) {
  for (int c = 0; c < kChannels; ++c) {
    std::fill(out[c] + from, out[c] + to, 0.0f);
  }
}

// The process callback: no allocation, no lock, no I/O.
int playFromRing(jack_nframes_t frames, void* arg) {
  Shared& s = *static_cast<Shared*>(arg);
  float* out[kChannels];
  for (int c = 0; c < kChannels; ++c) {
    out[c] = static_cast<float*>(jack_port_get_buffer(s.ports[c], frames));
  }
  uint32_t taken = s.framesTaken.load(std::memory_order_relaxed);
  uint32_t held = s.framesWritten.load(std::memory_order_acquire) - taken;
  const int32_t asked = s.dropsAsked.load(std::memory_order_relaxed);
  if (asked != s.dropsDone.load(std::memory_order_relaxed)) {
    jack_ringbuffer_read_advance(s.ring, held * kFrameBytes);
    taken += held;
    s.framesTaken.store(taken, std::memory_order_release);
    held = 0;
    s.wasFull = false;
    s.dropsDone.store(asked, std::memory_order_relaxed);
  }
  if (s.playing.load(std::memory_order_relaxed) == 0) {
    s.wasFull = false;
    silence(out, 0, frames);
    return 0;
  }
  const jack_nframes_t count = std::min<jack_nframes_t>(held, frames);
  // Every write and read moves whole frames through a ring of a power of two
  // bytes, so a frame never straddles its end.
  jack_ringbuffer_data_t parts[2];
  jack_ringbuffer_get_read_vector(s.ring, parts);
  jack_nframes_t done = 0;
  for (const jack_ringbuffer_data_t& part : parts) {
    const jack_nframes_t inPart =
        std::min<jack_nframes_t>(count - done, static_cast<jack_nframes_t>(part.len / kFrameBytes));
    for (jack_nframes_t i = 0; i < inPart; ++i) {
      float frame[kChannels];
      std::memcpy(frame, part.buf + i * kFrameBytes, kFrameBytes);
      for (int c = 0; c < kChannels; ++c) {
        out[c][done + i] = frame[c];
      }
    }
    done += inPart;
  }
  jack_ringbuffer_read_advance(s.ring, count * kFrameBytes);
  s.framesTaken.store(taken + count, std::memory_order_release);
  silence(out, count, frames);
  const bool full = count == frames;
  if (!full && s.wasFull) {
    s.underflows.fetch_add(1, std::memory_order_relaxed);
  }
  s.wasFull = full;
  return 0;
}

void onServerGone(void* arg) {
  Shared& shared = *static_cast<Shared*>(arg);
  shared.goneThread.store(callingThreadId(), std::memory_order_relaxed);
  shared.serverGone.store(1, std::memory_order_relaxed);
}

int rateChanged(jack_nframes_t rate, void* arg) {
  static_cast<Shared*>(arg)->rate.store(static_cast<int32_t>(rate), std::memory_order_relaxed);
  return 0;
}

int periodChanged(jack_nframes_t frames, void* arg) {
  static_cast<Shared*>(arg)->period.store(static_cast<int32_t>(frames), std::memory_order_relaxed);
  return 0;
}

// Waits until `done` holds, the server is gone or `limit` has passed;
// whether `done` held.
template <typename Done>
bool waitFor(const Shared& s, std::chrono::milliseconds limit, Done done) {
  const auto giveUpAt = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) {
      return true;
    }
    if (s.serverGone.load(std::memory_order_relaxed) != 0 ||
        std::chrono::steady_clock::now() >= giveUpAt) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

bool JackClient::open(const std::string& device, double bufferSeconds) {
  if (!close()) {
    return false;
  }
  // The threads libjack starts for the client (as it opens, and its process
  // thread as it is activated) take no asynchronous signal.
  const AsynchronousSignalsBlocked forItsThreads;
  jack_status_t status{};
  jack_client_t* const client = jack_client_open(fsoundClientName(), JackNoStartServer, &status);
  if (client == nullptr) {
    return false;
  }
  auto shared = std::make_shared<Shared>();
  shared->client = client;
  shared_ = shared;
  rate_ = static_cast<int>(jack_get_sample_rate(client));
  shared->openedRate = rate_;
  shared->rate.store(rate_, std::memory_order_relaxed);
  shared->period.store(static_cast<int32_t>(jack_get_buffer_size(client)),
                       std::memory_order_relaxed);
  capacityFrames_ = static_cast<int64_t>(std::ceil(bufferSeconds * rate_));
  shared->ring = jack_ringbuffer_create(static_cast<size_t>(capacityFrames_) * kFrameBytes + 1);
  bool ready = rate_ > 0 && shared->ring != nullptr;
  for (int c = 0; c < kChannels && ready; ++c) {
    shared->ports[c] =
        jack_port_register(client, kPortNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ready = shared->ports[c] != nullptr;
  }
  if (ready) {
    // Kept in memory where the limits allow; a ring paged out is slower, not
    // wrong.
    jack_ringbuffer_mlock(shared->ring);
  }
  ready = ready && jack_set_process_callback(client, playFromRing, shared.get()) == 0 &&
          jack_set_sample_rate_callback(client, rateChanged, shared.get()) == 0 &&
          jack_set_buffer_size_callback(client, periodChanged, shared.get()) == 0;
  if (ready) {
    jack_on_shutdown(client, onServerGone, shared.get());
  }
  ready = ready && jack_activate(client) == 0 && connect(device);
  if (!ready) {
    close();
  }
  return ready;
}

bool JackClient::connect(const std::string& device) {
  const char** inputs =
      jack_get_ports(shared_->client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
  if (inputs == nullptr) {
    return false;
  }
  const std::string prefix = device + ":";
  int connected = 0;
  for (const char** port = inputs; *port != nullptr && connected < kChannels; ++port) {
    if (std::strncmp(*port, prefix.c_str(), prefix.size()) == 0 &&
        jack_connect(shared_->client, jack_port_name(shared_->ports[connected]), *port) == 0) {
      ++connected;
    }
  }
  jack_free(inputs);
  return connected == kChannels;
}

bool JackClient::close() {
  if (shared_) {
    // The job keeps what the callback uses until the client is closed, or for
    // good when the close does not return.
    // Closed once libjack's thread that told of a server gone has ended
    // (base/thread_end.h).
    closing_.emplace([shared = std::move(shared_)] {
      waitForThreadEnd(shared->goneThread.load(std::memory_order_relaxed), kGoneThreadLimit);
      jack_client_close(shared->client);
    });
    shared_.reset();
    rate_ = 0;
    capacityFrames_ = 0;
  }
  if (closing_ && !closing_->waitFor(kCloseLimit)) {
    return false;
  }
  closing_.reset();
  return true;
}

int64_t JackClient::periodFrames() const {
  return shared_ ? shared_->period.load(std::memory_order_relaxed) : 0;
}

int64_t JackClient::held() const {
  if (!shared_) {
    return 0;
  }
  return shared_->framesWritten.load(std::memory_order_relaxed) -
         shared_->framesTaken.load(std::memory_order_acquire);
}

int64_t JackClient::room() const {
  if (!shared_) {
    return 0;
  }
  const auto free = static_cast<int64_t>(jack_ringbuffer_write_space(shared_->ring) / kFrameBytes);
  return std::max<int64_t>(std::min(free, capacityFrames_ - held()), 0);
}

void JackClient::write(const float* frames, int64_t count) {
  if (!shared_) {
    return;
  }
  const int64_t written = std::min(count, room());
  if (written > 0) {
    jack_ringbuffer_write(shared_->ring, reinterpret_cast<const char*>(frames),
                          static_cast<size_t>(written) * kFrameBytes);
    shared_->framesWritten.store(
        shared_->framesWritten.load(std::memory_order_relaxed) + static_cast<uint32_t>(written),
        std::memory_order_release);
  }
}

int32_t JackClient::underflows() const {
  return shared_ ? shared_->underflows.load(std::memory_order_relaxed) : 0;
}

bool JackClient::serverGone() const {
  return shared_ && shared_->serverGone.load(std::memory_order_relaxed) != 0;
}

const char* JackClient::failure() const {
  if (!shared_) {
    return nullptr;
  }
  if (shared_->serverGone.load(std::memory_order_relaxed) != 0) {
    return kServerGone;
  }
  return shared_->rate.load(std::memory_order_relaxed) != shared_->openedRate ? kRateChanged
                                                                              : nullptr;
}

void JackClient::start() {
  if (shared_) {
    shared_->playing.store(1, std::memory_order_relaxed);
  }
}

bool JackClient::drain(std::chrono::milliseconds limit) {
  return !shared_ || waitFor(*shared_, limit, [this] { return held() == 0; });
}

bool JackClient::stop(std::chrono::milliseconds limit) {
  if (!shared_) {
    return true;
  }
  Shared& s = *shared_;
  s.playing.store(0, std::memory_order_relaxed);
  const int32_t asked = s.dropsAsked.fetch_add(1, std::memory_order_relaxed) + 1;
  return waitFor(s, limit,
                 [&s, asked] { return s.dropsDone.load(std::memory_order_relaxed) == asked; });
}
