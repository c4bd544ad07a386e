// The reference voice's loop alone in its program (support/reference_voice.h
// and nothing of the engine): frames per second of the default voice, or of
// the voice with all four LFOs, over `seconds` of audio in blocks of 8192
// frames, on the calling thread's CPU time. One of engine_bench's yardsticks
// is this loop in the benchmark's process, and engine_bench runs this program
// to compare the two.
//
//   reference_loop [--all-lfos] [seconds]     (default 600; prints frames/s)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/stream_format.h"
#include "support/reference_speed.h"
#include "support/reference_voice.h"

int main(int argc, char** argv) {
  int arg = 1;
  const bool allLfos = arg < argc && std::strcmp(argv[arg], "--all-lfos") == 0;
  arg += allLfos ? 1 : 0;
  const long seconds = arg < argc ? std::strtol(argv[arg++], nullptr, 10) : 600;
  if (seconds <= 0 || arg != argc) {
    std::fprintf(stderr, "usage: reference_loop [--all-lfos] [seconds]\n");
    return 2;
  }
  reference::Voice voice;
  if (allLfos) {
    voice.activateAllLfos();
  }
  std::printf("%.0f\n", referenceFramesPerSecond(voice, seconds * kMixRate / kFramesPerBlock));
  return 0;
}
