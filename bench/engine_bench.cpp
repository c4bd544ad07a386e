// Frames per second of the voice renderer against two yardsticks, for the
// default voice and for a voice with all four LFOs modulating it.
//
// The machine's limit, bench/plain_loop: the same 16-bit output with only the
// arithmetic it needs, in a program of its own. Its first 60 s of audio are
// compared with the renderer's block by block, to the last bit; then the two
// take turns, 600 s of audio each, nine times, each timed on its own thread's
// CPU time, so that a busy neighbour slows both alike. renderer_to_plain is
// the renderer's speed as a share of the plain loop's: the least, median and
// most of the turns.
//
// The faithful model, reference::Voice::render (support/reference_voice.h):
// the same arithmetic written plainly, which the tests hold the renderer to.
// 600 s of audio in blocks of 8192 frames, each block rendered by the one and
// then by the other, and every block of the two the same to the last bit;
// renderer_to_reference is the median over the blocks of the two's time
// ratio, which a busy neighbour moves far less than the totals. The model
// keeps the voice in locals, so it renders here as fast as alone in a program
// of its own (bench/reference_loop, here_to_alone).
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

void setUpVoice(bool allLfos) {
  freshVoice();
  if (allLfos) {
    activateAllLfos();
  }
}

// One block of the renderer, a note started whenever the last one has ended,
// as the program's auto-play does.
void renderBlock(int16_t* block) {
  if (vca->gate == 0) {
    vca->noteOn();
  }
  renderFrames(block, kStreamBytes);
}

// The frames per second a child program prints, or 0 if it fails.
double childFramesPerSecond(const std::string& command) {
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) {
    return 0.0;
  }
  double speed = 0.0;
  const bool read = std::fscanf(child, "%lf", &speed) == 1;
  return pclose(child) == 0 && read ? speed : 0.0;
}

std::string plainLoopCommand(bool allLfos, const std::string& arguments) {
  return std::string(PLAIN_LOOP_PATH) + (allLfos ? " --all-lfos " : " ") + arguments;
}

// Why the plain loop's first `seconds` of audio are not the renderer's, bit
// for bit, or nullptr when they are.
const char* plainLoopMismatch(bool allLfos, int64_t seconds) {
  FILE* child = popen(plainLoopCommand(allLfos, "--raw " + std::to_string(seconds)).c_str(), "r");
  if (child == nullptr) {
    return "plain_loop did not start";
  }
  setUpVoice(allLfos);
  std::vector<int16_t> rendered(kFramesPerBlock * kChannels);
  std::vector<int16_t> plain(kFramesPerBlock * kChannels);
  const char* mismatch = nullptr;
  for (int64_t b = 0; b < seconds * kMixRate / kFramesPerBlock && mismatch == nullptr; ++b) {
    renderBlock(rendered.data());
    if (std::fread(plain.data(), kBytesPerFrame, kFramesPerBlock, child) != kFramesPerBlock) {
      mismatch = "plain_loop gave too few frames";
    } else if (std::memcmp(rendered.data(), plain.data(), kStreamBytes) != 0) {
      mismatch = "the renderer and plain_loop differ";
    }
  }
  if (mismatch == nullptr && std::fgetc(child) != EOF) {
    mismatch = "plain_loop gave too many frames";
  }
  // A child stopped early by a mismatch ends on a broken pipe.
  if (pclose(child) != 0 && mismatch == nullptr) {
    mismatch = "plain_loop failed";
  }
  return mismatch;
}

// Frames per second of the renderer over `blocks` blocks from a fresh voice,
// on the calling thread's CPU time.
double rendererFramesPerSecond(bool allLfos, int64_t blocks) {
  setUpVoice(allLfos);
  std::vector<int16_t> block(kFramesPerBlock * kChannels);
  const double start = threadSeconds();
  for (int64_t b = 0; b < blocks; ++b) {
    renderBlock(block.data());
    benchmark::DoNotOptimize(block.data());
  }
  return static_cast<double>(blocks * kFramesPerBlock) / (threadSeconds() - start);
}

void rendererAgainstPlainLoop(benchmark::State& state, bool allLfos) {
  constexpr int kTurns = 9;
  constexpr int64_t kTurnSeconds = 600;
  constexpr int64_t kCheckSeconds = 60;
  std::vector<double> ratios;
  std::vector<double> rendererSpeeds;
  std::vector<double> plainSpeeds;
  for (auto _ : state) {
    if (const char* mismatch = plainLoopMismatch(allLfos, kCheckSeconds)) {
      state.SkipWithError(mismatch);
      return;
    }
    for (int turn = 0; turn < kTurns; ++turn) {
      const double plain =
          childFramesPerSecond(plainLoopCommand(allLfos, std::to_string(kTurnSeconds)));
      if (plain <= 0.0) {
        state.SkipWithError("plain_loop did not run");
        return;
      }
      const double renderer =
          rendererFramesPerSecond(allLfos, kTurnSeconds * kMixRate / kFramesPerBlock);
      ratios.push_back(renderer / plain);
      rendererSpeeds.push_back(renderer);
      plainSpeeds.push_back(plain);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["renderer_to_plain_least"] = ratios.front();
  state.counters["renderer_to_plain_median"] = median(ratios);
  state.counters["renderer_to_plain_most"] = ratios.back();
  state.counters["renderer_frames_per_s"] = median(rendererSpeeds);
  state.counters["plain_frames_per_s"] = median(plainSpeeds);
}

void rendererAgainstReference(benchmark::State& state, bool allLfos) {
  setUpVoice(allLfos);
  reference::Voice reference;
  if (allLfos) {
    reference.activateAllLfos();
  }
  std::vector<int16_t> rendererBlock(kFramesPerBlock * kChannels);
  std::vector<int16_t> referenceBlock(kFramesPerBlock * kChannels);
  double rendererSeconds = 0.0;
  double referenceSeconds = 0.0;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int64_t b = 0; b < kBlocks; ++b) {
      if (reference.vca.gate == 0) {
        reference.vca.noteOn();
      }
      const double start = threadSeconds();
      renderBlock(rendererBlock.data());
      benchmark::DoNotOptimize(rendererBlock.data());
      const double middle = threadSeconds();
      reference.render(referenceBlock.data(), kFramesPerBlock);
      benchmark::DoNotOptimize(referenceBlock.data());
      const double end = threadSeconds();
      rendererSeconds += middle - start;
      referenceSeconds += end - middle;
      ratios.push_back((end - middle) / (middle - start));
      if (std::memcmp(rendererBlock.data(), referenceBlock.data(), kStreamBytes) != 0) {
        state.SkipWithError("the renderer and the reference voice differ");
        return;
      }
    }
  }
  const auto frames = static_cast<double>(state.iterations() * kBlocks * kFramesPerBlock);
  state.counters["renderer_frames_per_s"] = frames / rendererSeconds;
  state.counters["reference_frames_per_s"] = frames / referenceSeconds;
  state.counters["renderer_to_reference"] = median(ratios);
}

// The reference voice in this process against the same loop alone in a
// program of its own (bench/reference_loop, run as a child), taking turns
// over 60 s of audio each, five times: here_to_alone is the ratio of their
// speeds (least, median and most of the five).
void referenceHereAgainstAlone(benchmark::State& state, bool allLfos) {
  constexpr int kTurns = 5;
  constexpr int64_t kTurnSeconds = 60;
  const std::string command = std::string(REFERENCE_LOOP_PATH) + (allLfos ? " --all-lfos " : " ") +
                              std::to_string(kTurnSeconds);
  reference::Voice reference;
  if (allLfos) {
    reference.activateAllLfos();
  }
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      const double alone = childFramesPerSecond(command);
      if (alone <= 0.0) {
        state.SkipWithError("reference_loop did not run");
        return;
      }
      const double here =
          referenceFramesPerSecond(reference, kTurnSeconds * kMixRate / kFramesPerBlock);
      ratios.push_back(here / alone);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["here_to_alone_least"] = ratios.front();
  state.counters["here_to_alone_median"] = median(ratios);
  state.counters["here_to_alone_most"] = ratios.back();
}

void BM_AgainstPlainLoopDefaultVoice(benchmark::State& state) {
  rendererAgainstPlainLoop(state, false);
}
void BM_AgainstPlainLoopAllLfos(benchmark::State& state) {
  rendererAgainstPlainLoop(state, true);
}
void BM_AgainstReferenceDefaultVoice(benchmark::State& state) {
  rendererAgainstReference(state, false);
}
void BM_AgainstReferenceAllLfos(benchmark::State& state) {
  rendererAgainstReference(state, true);
}
void BM_ReferenceHereAgainstAloneDefaultVoice(benchmark::State& state) {
  referenceHereAgainstAlone(state, false);
}
void BM_ReferenceHereAgainstAloneAllLfos(benchmark::State& state) {
  referenceHereAgainstAlone(state, true);
}

BENCHMARK(BM_AgainstPlainLoopDefaultVoice)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AgainstPlainLoopAllLfos)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AgainstReferenceDefaultVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AgainstReferenceAllLfos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReferenceHereAgainstAloneDefaultVoice)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReferenceHereAgainstAloneAllLfos)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
