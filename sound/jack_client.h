#pragma once

// PortAudio's JACK streams cannot be stopped or closed once their server is
// gone, so they could never be opened again: JACK devices play through this.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sound/bounded_call.h"

// A JACK client of the library's own, named for the program (ports out_0 and
// out_1 of sound/client_name.h's name, or of the unique name JACK gives a
// second client of that name), that plays interleaved stereo 32-bit
// float frames at the server's rate on the playback ports of one JACK client
// (a device as PortAudio lists it, e.g. "system"). The writer puts frames
// into JACK's lock-free ring; the process callback takes them out to the two
// ports, and plays silence when the ring runs short. Calls that wait on the
// server (close) return within a limit whatever the server does.
class JackClient {
 public:
  JackClient() = default;
  ~JackClient() { close(); }
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // Opens the client on the running server (never starting one), with a ring
  // of at least `bufferSeconds`, activates it and connects its ports to the
  // first two playback ports of `device`. False when any step fails, or
  // while the client closed before is not yet gone; nothing stays open then.
  bool open(const std::string& device, double bufferSeconds);
  // Closes the client, waiting at most kCloseLimit: true once it is gone. A
  // close that does not return in time goes on, and the next call waits for
  // it again.
  bool close();
  bool isOpen() const { return shared_ != nullptr; }

  // The server's rate and its period, in frames.
  int rate() const { return rate_; }
  int64_t periodFrames() const;
  // Frames the ring holds, and frames that can be written now.
  int64_t held() const;
  int64_t room() const;
  // Writes `count` frames, at most room(); never waits.
  void write(const float* frames, int64_t count);
  // Underflows since open: periods that ran short after a full one.
  int32_t underflows() const;
  // Whether JACK told that the server went away.
  bool serverGone() const;
  // Why the client plays no more (the server went away or changed its rate);
  // nullptr while it plays.
  const char* failure() const;

  // The callback plays what the ring holds from now on.
  void start();
  // Waits, at most `limit`, for the ring to play out; whether it did.
  bool drain(std::chrono::milliseconds limit);
  // Stops playing what the ring holds and drops it, waiting at most `limit`
  // for the callback to do so; false when it did not (the server does not
  // answer).
  bool stop(std::chrono::milliseconds limit);

  // What the callback shares with the writer.
  struct Shared;

 private:
  bool connect(const std::string& device);

  std::shared_ptr<Shared> shared_;
  std::optional<BoundedCall> closing_;
  int rate_ = 0;
  int64_t capacityFrames_ = 0;
};
