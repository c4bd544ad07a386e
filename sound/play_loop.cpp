#include "sound/play_loop.h"

#include <portaudio.h>

#include "base/stream_format.h"
#include "sound/block_writer.h"
#include "sound/counters.h"
#include "sound/fill_events.h"

namespace {

// True when a loss was counted.
bool count(WriteResult result, bool ranDry, const char* why) {
  if (result == WriteResult::failed || result == WriteResult::stalled) {
    countFailedWrite(why);
  } else if (result == WriteResult::underflowed) {
    countUnderflow(why);
  } else if (ranDry) {
    countUnderflow(Pa_GetErrorText(paOutputUnderflowed));
  } else {
    return false;
  }
  return true;
}

}  // namespace

PlayLoop::PlayLoop(std::span<const int16_t> block, int rate, std::function<bool()> fill,
                   PlayClock& clock)
    : block_(block), rate_(rate), fill_(std::move(fill)), clock_(clock) {}

PlayLoop::Ending PlayLoop::play(StreamOutput& output) {
  const int64_t framesPerBlock = static_cast<int64_t>(block_.size()) / kChannels;
  const SoundClock::duration blockTime = playingTime(framesPerBlock, rate_);
  BlockSchedule& schedule = schedule_.emplace(
      framesPerBlock, rate_, kMarginFloor, playingTime(output.periodFrames(), rate_), clock_.now());
  int64_t framesWritten = 0;
  bool taking = false;  // whether the output has taken a frame
  for (;;) {
    if (!clock_.sleepUntil(schedule.fillTime(output.held(), clock_.now()))) {
      return Ending::stopped;
    }
    countFillCall();
    const bool goOn = fill_();
    fillEnded_ = !goOn;
    // Whoever waits on what the fill changed wakes now, not after the write,
    // which may wait for room in the output.
    signalFillEvent();
    const int64_t held = output.held();
    const bool hasRoom = output.room() >= framesPerBlock;
    const bool ranDry = schedule.filled(held, hasRoom, clock_.now());
    taking = taking || held < framesWritten;
    // An output that takes nothing for a block's time has stopped: the block
    // is lost, and so is each one after it until the output is back.
    const WriteResult result = writeBlock(output, block_.data(), framesPerBlock, rate_,
                                          taking ? blockTime : kStartPatience, clock_);
    framesWritten += framesPerBlock;
    if (result == WriteResult::interrupted) {
      return Ending::stopped;
    }
    const char* why = result == WriteResult::stalled ? kStoppedTaking : output.failure();
    const bool lost = result == WriteResult::failed || result == WriteResult::stalled;
    if (lost) {
      countDeviceLost();
    }
    if (count(result, ranDry, why)) {
      signalFillEvent();  // lost sound is told at once
    }
    if (lost) {
      lossText_ = why;
      return Ending::lost;
    }
    schedule.written(result == WriteResult::underflowed, clock_.now());
    if (!goOn) {
      return Ending::stopped;
    }
  }
}
