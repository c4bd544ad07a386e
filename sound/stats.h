#pragma once

#include <cstdint>

// What the sound library's play thread has done since the process started,
// for tests and benchmarks.
struct SoundStats {
  uint64_t fillCalls;     // calls of a stream's fill function
  uint64_t underflows;    // blocks before which the device had run out of frames
  uint64_t failedWrites;  // blocks the device refused
  // The library's words for the last underflow or refused block ("" before
  // any): a text that lives as long as the process.
  const char* lastLoss;
  uint64_t soundBack;  // times a lost device played again
  // The whole seconds the device was lost before it last played again.
  int64_t lastBackAfterSeconds;
  // Times the device was lost (it failed, or stopped taking sound), each
  // counted before its first lost block; while this is above soundBack, the
  // device is away and every block is lost with it.
  uint64_t deviceLosses;
};

SoundStats fsoundStats();
