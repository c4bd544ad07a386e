#include "sound/play_proof.h"

#include <algorithm>
#include <vector>

#include "base/stream_format.h"
#include "sound/block_writer.h"
#include "sound/flow_watch.h"

namespace {

// What a device opened at start is given beyond what it can hold: about
// 23 ms at 44100 Hz.
constexpr int64_t kBeyondFrames = 1024;
// How long the silence may wait for the device to take a frame: a server's
// stream may take its first frames late.
constexpr SoundClock::duration kPatience = std::chrono::seconds(2);
// A device opened again gets its silence a stretch at a time, for at most
// this long.
constexpr int64_t kStretchFrames = 1024;
constexpr SoundClock::duration kBlockProofLimit = std::chrono::seconds(5);
// The stop may wait for what a server's stream holds to be dropped, however
// slow the build.
constexpr std::chrono::milliseconds kStopLimit{5000};

bool took(WriteResult result) {
  return result == WriteResult::played || result == WriteResult::underflowed;
}

}  // namespace

bool takesMoreThanItHolds(StreamOutput& output, int rate, PlayClock& clock) {
  const int64_t frames = std::max<int64_t>(output.room(), 0) + kBeyondFrames;
  if (!output.start()) {
    return false;
  }
  const std::vector<int16_t> silence(frames * kChannels);
  const bool plays = took(writeBlock(output, silence.data(), frames, rate, kPatience, clock));
  // The rest of the silence need not be heard.
  return output.stop(false, kStopLimit) && plays;
}

bool playsABlock(StreamOutput& output, int rate, PlayClock& clock) {
  const int64_t ahead = std::max<int64_t>(output.room(), 0);
  if (!output.start()) {
    return false;
  }
  const std::vector<int16_t> silence(kStretchFrames * kChannels);
  FlowWatch flow(kFramesPerBlock, rate);
  const SoundClock::time_point start = clock.now();
  bool plays = false;
  for (int64_t written = 0; !plays && clock.now() < start + kBlockProofLimit;) {
    // Once it holds what it can, no sooner than it can have played it.
    const SoundClock::time_point due =
        start + playingTime(std::max<int64_t>(written - ahead, 0), rate);
    if (!clock.sleepUntil(due) ||
        !took(writeBlock(output, silence.data(), kStretchFrames, rate, kPatience, clock))) {
      break;
    }
    written += kStretchFrames;
    plays = flow.plays(written - output.held(), clock.now());
  }
  return output.stop(false, kStopLimit) && plays;
}
