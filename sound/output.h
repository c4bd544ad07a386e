#pragma once

#include <chrono>
#include <cstdint>

#include "sound/clock.h"

// Room in a device for a whole 8192-frame block at 44100 Hz and more, so that
// the next block is filled while the one before it is heard.
constexpr double kOutputBufferSeconds = 0.4;
// Our words for an output that stopped taking frames.
constexpr const char* kStoppedTaking = "the device stopped taking sound";

// How a write went: all of it taken (after the output ran out of frames, for
// underflowed), refused, not taken in time, or cut short by the writer's wait.
enum class WriteResult { played, underflowed, failed, stalled, interrupted };

// Where a stream's frames go: interleaved stereo frames of `Sample` (16-bit,
// or 32-bit float of full scale 1) at the output's own rate, written no more
// than it has room for. The silent output, a PortAudio stream, the library's
// JACK client, and the rate converter that wraps one of them; the play loop
// and the library see only this.
template <typename Sample>
class Output {
 public:
  virtual ~Output() = default;

  // Plays what is written from now on; false when it cannot.
  virtual bool start() = 0;
  // Stops within `limit`: `drain` plays what it holds first, otherwise it is
  // dropped. False when it did not stop in time: it plays nothing more, and
  // close() is all that is left to call.
  virtual bool stop(bool drain, std::chrono::milliseconds limit) = 0;
  // Ends it: what it holds is dropped, never played. True once it is gone;
  // false while a call into its library (a stop, or the close itself) runs
  // past its limit. A further close() waits for that same call and starts
  // none.
  virtual bool close() = 0;

  // Frames that can be written now without waiting; -1 when it fails
  // (failure() tells why).
  virtual int64_t room() = 0;
  // Frames written that it still holds, as far as it tells; 0 when it does
  // not.
  virtual int64_t held() const = 0;
  // The step in which it takes the frames it holds; 0 when it does not say.
  virtual int64_t periodFrames() const = 0;
  // Writes `count` frames, at most room(): played, underflowed or failed.
  virtual WriteResult write(const Sample* frames, int64_t count) = 0;

  // Why the last write or room() went wrong: a text that lives as long as the
  // process.
  virtual const char* failure() const = 0;
};

// What the stream writes: its own 16-bit frames at its own rate.
using StreamOutput = Output<int16_t>;
