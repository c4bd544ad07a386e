#pragma once

#include <cstdint>

#include "sound/clock.h"
#include "sound/output.h"
#include "sound/play_clock.h"

// Writes `count` frames at `rate` to `output` as it makes room for them,
// waiting through `clock` in small steps, and gives up (stalled) when the
// output takes no frame for `patience` past the time what it holds has played
// (sound/take_watch.h), or (interrupted) when the clock's sleep is cut short.
// Never waits inside the output.
WriteResult writeBlock(StreamOutput& output, const int16_t* frames, int64_t count, int rate,
                       SoundClock::duration patience, PlayClock& clock);
