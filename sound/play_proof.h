#pragma once

#include "sound/output.h"
#include "sound/play_clock.h"

// Proofs that an output just opened for a stream at `rate` plays. Each starts
// it and writes silence, waiting in the sleeps of `clock` (a sleep cut short
// fails the proof), then stops it, dropping the rest: true when it played.

// It takes a little more than it can hold, which it must play (or pass on)
// to make room: for a device opened at start.
bool takesMoreThanItHolds(StreamOutput& output, int rate, PlayClock& clock);

// It plays a block's worth of frames on the clock (sound/flow_watch.h), fed
// no faster than it plays once it holds what it can, within a few seconds:
// for a device opened again after it was lost, which counts as back only
// when sound flows.
bool playsABlock(StreamOutput& output, int rate, PlayClock& clock);
