#pragma once

#include <time.h>

#include <cstdint>
#include <vector>

#include "support/reference_voice.h"

// The calling thread's CPU time in seconds, which other work on a shared
// machine does not inflate.
inline double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Frames per second of the reference voice rendering `blocks` blocks of 8192
// frames, a note started whenever the last one has ended as the program
// does, on the calling thread's CPU time.
inline double referenceFramesPerSecond(reference::Voice voice, int64_t blocks) {
  constexpr int32_t kBlockFrames = 8192;
  std::vector<int16_t> block(kBlockFrames * 2);
  const double start = threadSeconds();
  for (int64_t b = 0; b < blocks; ++b) {
    if (voice.vca.gate == 0) {
      voice.vca.noteOn();
    }
    voice.render(block.data(), kBlockFrames);
    asm volatile("" : : "r"(block.data()) : "memory");  // the block counts as read
  }
  return static_cast<double>(blocks * kBlockFrames) / (threadSeconds() - start);
}
