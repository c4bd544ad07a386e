/*
 * Feeds a block to a StreamOutput in pieces the size of whatever room it reports, polling while it
 * is full and reporting the worst outcome seen. TakeWatch decides when a full output has stalled.
 */
#include "sound/block_writer.h"

#include <algorithm>

#include "base/stream_format.h"
#include "sound/take_watch.h"

namespace {

// The wait between two looks at a full output's room: a fraction of a period,
// and few enough wake-ups to cost nothing.
constexpr SoundClock::duration kRoomPoll = std::chrono::milliseconds(5);

SoundClock::duration heldTime(const StreamOutput& output, int rate) {
  return playingTime(output.held(), rate);
}

}  // namespace

WriteResult writeBlock(StreamOutput& output, const int16_t* frames, int64_t count, int rate,
                       SoundClock::duration patience, PlayClock& clock) {
  WriteResult result = WriteResult::played;
  TakeWatch watch(clock.now(), heldTime(output, rate), patience);
  for (int64_t done = 0; done < count;) {
    const int64_t room = output.room();
    // Negative room means the output failed, and nothing more can be written.
    if (room < 0) {
      return WriteResult::failed;
    }
    if (room == 0) {
      const SoundClock::time_point now = clock.now();
      if (watch.stopped(now)) {
        return WriteResult::stalled;
      }
      // Sleeping no later than the give-up time lets the next look catch the stall without
      // oversleeping it.
      if (!clock.sleepUntil(std::min(now + kRoomPoll, watch.giveUpAt()))) {
        return WriteResult::interrupted;
      }
      continue;
    }
    const int64_t taken = std::min(room, count - done);
    const WriteResult written = output.write(frames + done * kChannels, taken);
    if (written == WriteResult::failed) {
      return written;
    }
    if (written == WriteResult::underflowed) {
      // An underflow is remembered, but the rest of the block still goes out.
      result = written;
    }
    done += taken;
    watch.took(clock.now(), heldTime(output, rate));
  }
  return result;
}
