// The reference voice's loop alone in its program (support/reference_voice.h
// and nothing of the engine): frames per second of the default voice and of
// the voice with all four LFOs, over 600 s of audio in blocks of 8192 frames,
// each on the calling thread's CPU time. engine_bench's yardstick is this loop
// in the benchmark's process; the two figures side by side show what the
// process around it costs.
//
//   reference_loop [seconds]     (default 600)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "support/reference_voice.h"

namespace {

constexpr int32_t kBlockFrames = 8192;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Frames per second of `voice`, kept sounding as the program keeps its own.
double framesPerSecond(reference::Voice voice, int64_t blocks) {
  std::vector<int16_t> block(kBlockFrames * 2);
  uint32_t sum = 0;
  const double start = threadSeconds();
  for (int64_t b = 0; b < blocks; ++b) {
    if (voice.vca.gate == 0) {
      voice.vca.noteOn();
    }
    voice.render(block.data(), kBlockFrames);
    sum += static_cast<uint16_t>(block[b % kBlockFrames]);
  }
  const double seconds = threadSeconds() - start;
  std::fprintf(stderr, "(checksum %u)\n", sum);  // keeps the blocks computed
  return static_cast<double>(blocks * kBlockFrames) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 600;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: reference_loop [seconds]\n");
    return 2;
  }
  const int64_t blocks = seconds * 44100 / kBlockFrames;
  reference::Voice plain;
  reference::Voice lfos;
  lfos.activateAllLfos();
  std::printf("default voice: %.1f M frames/s\n", framesPerSecond(plain, blocks) / 1e6);
  std::printf("all four LFOs: %.1f M frames/s\n", framesPerSecond(lfos, blocks) / 1e6);
  return 0;
}
