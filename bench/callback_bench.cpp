// One stream callback of a full block: 8192 frames, the clear, the scope pass
// of 12802 steps, with or without the flip, timed against the block's own
// playing time; and without the flip, clearing the whole surface rather than
// the rows drawn on. Targets: 1% for the default voice, 2% with all four LFOs.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/stream_callback.h"
#include "app/window_visibility.h"
#include "base/stream_format.h"
#include "scope/draw_scope.h"
#include "scope/screen.h"
#include "support/fresh_voice.h"
#include "synth/frame_renderer.h"
#include "synth/voice.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kFramesPerBlock) / kMixRate;

enum class Voice { kDefault, kAllLfos };

void setUpVoice(Voice voice) {
  freshVoice();
  if (voice == Voice::kAllLfos) {
    activateAllLfos();
  }
}

SDL_Surface* memorySurface() {
  static SDL_Surface* surface =
      SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 800, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  return surface;
}

SDL_Surface* windowSurface() {
  static SDL_Surface* surface = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return static_cast<SDL_Surface*>(nullptr);
    }
    SDL_Surface* opened = SDL_SetVideoMode(640, 800, 32, SDL_SWSURFACE);  // as the program does
    // The flip costs what it would in a window on a display.
    setWindowOnDisplay(true);
    return opened;
  }();
  return surface;
}

double threadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The time of the calls as a share of the blocks' playing time: the wall time,
// and the calling thread's CPU time, which other work on a shared machine
// does not inflate.
class BlockShare {
 public:
  void start() {
    wallStart_ = std::chrono::steady_clock::now();
    cpuStart_ = threadCpuSeconds();
  }
  void stop() {
    wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    cpu_ += threadCpuSeconds() - cpuStart_;
  }

  void report(benchmark::State& state) const {
    const auto calls = static_cast<double>(state.iterations());
    state.counters["block_fraction"] = wall_ / calls / kBlockSeconds;
    state.counters["block_percent"] = 100.0 * wall_ / calls / kBlockSeconds;
    state.counters["block_percent_cpu"] = 100.0 * cpu_ / calls / kBlockSeconds;
  }

 private:
  std::chrono::steady_clock::time_point wallStart_;
  double cpuStart_ = 0.0;
  double wall_ = 0.0;
  double cpu_ = 0.0;
};

// How a callback's stages without the flip clear the surface: only the rows
// the passes before drew on, as the callback does, or the whole surface.
enum class Clear { kDrawnRows, kWhole };

// One stream callback: the clear, the frames, the scope pass and, with a window
// surface, the flip (the callback itself); on a surface in memory, the stages
// without the flip.
void callback(benchmark::State& state, Voice voice, bool flip, Clear clear = Clear::kDrawnRows) {
  SDL_Surface* surface = flip ? windowSurface() : memorySurface();
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    state.SkipWithError("no 32-bit surface");
    return;
  }
  screen = surface;
  setUpVoice(voice);
  std::vector<unsigned char> buffer(kStreamBytes);
  BlockShare share;
  for (auto _ : state) {
    vca->noteOn();
    share.start();
    if (flip) {
      benchmark::DoNotOptimize(streamCallback(nullptr, buffer.data(), kStreamBytes, nullptr));
    } else {
      if (clear == Clear::kWhole) {
        clearSurface(screen);
      } else {
        screenRows.clear(screen);
      }
      renderFrames(buffer.data(), kStreamBytes);
      drawScope();
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
    share.stop();
  }
  share.report(state);
}

void callbackWithoutFlip(benchmark::State& state, Voice voice) {
  callback(state, voice, false);
}
void callbackWithFlip(benchmark::State& state, Voice voice) {
  callback(state, voice, true);
}
void callbackClearingWhole(benchmark::State& state, Voice voice) {
  callback(state, voice, false, Clear::kWhole);
}

BENCHMARK_CAPTURE(callbackWithoutFlip, default_voice, Voice::kDefault)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(callbackWithoutFlip, all_lfos, Voice::kAllLfos)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(callbackClearingWhole, default_voice, Voice::kDefault)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(callbackClearingWhole, all_lfos, Voice::kAllLfos)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(callbackWithFlip, default_voice, Voice::kDefault)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(callbackWithFlip, all_lfos, Voice::kAllLfos)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
