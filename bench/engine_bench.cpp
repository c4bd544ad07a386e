// Frames per second of the voice renderer against the plain loop of the same
// arithmetic (reference::Voice::render, support/reference_voice.h), for the
// default voice and for a voice with all four LFOs modulating it: 600 s of
// audio in blocks of 8192 frames, each block rendered by the one and then by
// the other, so that both meet the same machine. engine_to_plain is the
// renderer's speed as a share of the plain loop's: the median over the blocks
// of the two's time ratio, which a busy neighbour moves far less than the
// totals. Every block of the two must be the same to the last bit. The plain
// loop keeps the voice in locals, so it renders here as fast as alone in a
// program of its own (bench/reference_loop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/stream_format.h"
#include "support/fresh_voice.h"
#include "support/reference_speed.h"
#include "support/reference_voice.h"
#include "synth/frame_renderer.h"
#include "synth/voice.h"

namespace {

constexpr int64_t kSeconds = 600;
constexpr int64_t kBlocks = kSeconds * kMixRate / kFramesPerBlock;

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void engineAgainstPlain(benchmark::State& state, bool allLfos) {
  freshVoice();
  reference::Voice plain;
  if (allLfos) {
    activateAllLfos();
    plain.activateAllLfos();
  }
  std::vector<int16_t> engineBlock(kFramesPerBlock * kChannels);
  std::vector<int16_t> plainBlock(kFramesPerBlock * kChannels);
  double engineSeconds = 0.0;
  double plainSeconds = 0.0;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int64_t b = 0; b < kBlocks; ++b) {
      // Keep the voice sounding, as the program does.
      if (vca->gate == 0) {
        vca->noteOn();
      }
      if (plain.vca.gate == 0) {
        plain.vca.noteOn();
      }
      const double start = threadSeconds();
      renderFrames(engineBlock.data(), kStreamBytes);
      benchmark::DoNotOptimize(engineBlock.data());
      const double middle = threadSeconds();
      plain.render(plainBlock.data(), kFramesPerBlock);
      benchmark::DoNotOptimize(plainBlock.data());
      const double end = threadSeconds();
      engineSeconds += middle - start;
      plainSeconds += end - middle;
      ratios.push_back((end - middle) / (middle - start));
      if (std::memcmp(engineBlock.data(), plainBlock.data(), kStreamBytes) != 0) {
        state.SkipWithError("the renderer and the plain loop differ");
        return;
      }
    }
  }
  const auto frames = static_cast<double>(state.iterations() * kBlocks * kFramesPerBlock);
  state.counters["engine_frames_per_s"] = frames / engineSeconds;
  state.counters["plain_frames_per_s"] = frames / plainSeconds;
  state.counters["engine_to_plain"] = median(ratios);
}

// The plain loop in this process against the same loop alone in a program of
// its own (bench/reference_loop, run as a child), taking turns over 60 s of
// audio each, five times: here_to_alone is the ratio of their speeds (least,
// median and most of the five).
void plainHereAgainstAlone(benchmark::State& state, bool allLfos) {
  constexpr int kTurns = 5;
  constexpr int64_t kTurnSeconds = 60;
  const std::string command = std::string(REFERENCE_LOOP_PATH) + (allLfos ? " --all-lfos " : " ") +
                              std::to_string(kTurnSeconds);
  reference::Voice plain;
  if (allLfos) {
    plain.activateAllLfos();
  }
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      FILE* child = popen(command.c_str(), "r");
      double alone = 0.0;
      const bool read = child != nullptr && std::fscanf(child, "%lf", &alone) == 1;
      if (child == nullptr || pclose(child) != 0 || !read || alone <= 0.0) {
        state.SkipWithError("reference_loop did not run");
        return;
      }
      const double here =
          referenceFramesPerSecond(plain, kTurnSeconds * kMixRate / kFramesPerBlock);
      ratios.push_back(here / alone);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["here_to_alone_least"] = ratios.front();
  state.counters["here_to_alone_median"] = median(ratios);
  state.counters["here_to_alone_most"] = ratios.back();
}

void BM_DefaultVoice(benchmark::State& state) {
  engineAgainstPlain(state, false);
}
void BM_AllLfosActive(benchmark::State& state) {
  engineAgainstPlain(state, true);
}

void BM_PlainHereAgainstAloneDefaultVoice(benchmark::State& state) {
  plainHereAgainstAlone(state, false);
}
void BM_PlainHereAgainstAloneAllLfos(benchmark::State& state) {
  plainHereAgainstAlone(state, true);
}

BENCHMARK(BM_DefaultVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AllLfosActive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainHereAgainstAloneDefaultVoice)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainHereAgainstAloneAllLfos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
