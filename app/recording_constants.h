#pragma once

#include <cstddef>

#include "base/stream_format.h"

// Blocks the take's ring holds: 2 s of sound (16-bit stereo frames), so that
// a writer held up for a second (a slow disk, a busy machine) loses nothing.
constexpr size_t kTakeRingBlocks =
    (2 * kMixRate * kBytesPerFrame + kStreamBytes - 1) / kStreamBytes;

// How long an ending process waits for the queued blocks to be written; a
// writer stuck on its disk longer leaves the file as its last write left it.
constexpr int kTakePatienceMs = 2000;
