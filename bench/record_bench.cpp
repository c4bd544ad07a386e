// What recording a take costs the stream callback, and what a held-up writer
// costs the take.
//
// push_share: handing one 8192-frame block to the take's writer (copy into
// the ring, wake the writer) against rendering that block, both timed in the
// same run, the writer writing a WAV file in the temporary folder; the copy
// alone into a ring nobody waits on; the push against the block's playing
// time. waking_push: the same copy plus a semaphore post per block to a
// reader waiting on it, which the writer's clock-driven look spares the play
// thread.
//
// stalled_writer: blocks pushed at the stream's own pace (one per 185.8 ms)
// into a ring the size of the program's (2 s) while its reader sleeps for the
// given time, then reads on: dropped is 0 for a stall the ring covers.
#include <benchmark/benchmark.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/recording_constants.h"
#include "base/stream_format.h"
#include "support/fresh_voice.h"
#include "synth/frame_renderer.h"
#include "synth/voice.h"
#include "take/block_queue.h"
#include "take/take_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

const auto kBlockTime = std::chrono::microseconds(1000000LL * kFramesPerBlock / kMixRate);

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void pushShare(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("record_bench_" + std::to_string(getpid()) + ".wav");
  std::string error;
  std::unique_ptr<TakeWriter> take =
      TakeWriter::open(path, kMixRate, kStreamBytes, kTakeRingBlocks, error);
  if (!take) {
    state.SkipWithError(error.c_str());
    return;
  }
  freshVoice();
  std::vector<std::byte> buffer(kStreamBytes);
  BlockQueue ring(kStreamBytes, kTakeRingBlocks);
  double render = 0.0;
  double push = 0.0;
  double copy = 0.0;
  uint32_t blocks = 0;
  for (auto _ : state) {
    vca->noteOn();
    const Clock::time_point rendering = Clock::now();
    renderFrames(buffer.data(), kStreamBytes);
    benchmark::ClobberMemory();
    const Clock::time_point pushing = Clock::now();
    take->push(buffer);
    render += std::chrono::duration<double>(pushing - rendering).count();
    push += secondsSince(pushing);
    ++blocks;
    // The copy alone, into a ring of the same size nobody waits on.
    const Clock::time_point copying = Clock::now();
    ring.push(buffer);
    copy += secondsSince(copying);
    // The next block once this one is written, as at the stream's pace.
    state.PauseTiming();
    ring.pop();
    while (take->framesWritten() < blocks * kFramesPerBlock && take->dropped() == 0) {
      std::this_thread::yield();
    }
    state.ResumeTiming();
  }
  take->finish(kTakePatienceMs);
  state.counters["render_us"] = 1e6 * render / blocks;
  state.counters["push_us"] = 1e6 * push / blocks;
  state.counters["copy_us"] = 1e6 * copy / blocks;
  state.counters["push_share_percent"] = 100.0 * push / render;
  state.counters["copy_share_percent"] = 100.0 * copy / render;
  state.counters["push_block_time_percent"] =
      100.0 * push / blocks / std::chrono::duration<double>(kBlockTime).count();
  state.counters["dropped"] = take->dropped();
  std::filesystem::remove(path);
}

// The same push with a wake-up of the reader for each block, as a writer
// that sleeps until woken would need: one semaphore post per block to a
// thread that waits on it.
void wakingPush(benchmark::State& state) {
  std::vector<std::byte> buffer(kStreamBytes);
  BlockQueue ring(kStreamBytes, kTakeRingBlocks);
  sem_t wake;
  sem_init(&wake, 0, 0);
  std::atomic<uint32_t> taken{0};
  std::atomic<uint32_t> stop{0};
  std::thread reader([&] {
    while (sem_wait(&wake) == 0 && stop.load(std::memory_order_acquire) == 0) {
      for (; !ring.front().empty(); ring.pop()) {
        taken.fetch_add(1, std::memory_order_release);
      }
    }
  });
  double push = 0.0;
  uint32_t blocks = 0;
  for (auto _ : state) {
    const Clock::time_point pushing = Clock::now();
    ring.push(buffer);
    sem_post(&wake);
    push += secondsSince(pushing);
    ++blocks;
    state.PauseTiming();
    while (taken.load(std::memory_order_acquire) < blocks) {
      std::this_thread::yield();
    }
    state.ResumeTiming();
  }
  stop.store(1, std::memory_order_release);
  sem_post(&wake);
  reader.join();
  sem_destroy(&wake);
  state.counters["push_us"] = 1e6 * push / blocks;
}

void stalledWriter(benchmark::State& state) {
  const auto stall = std::chrono::milliseconds(state.range(0));
  std::vector<std::byte> block(kStreamBytes);
  uint32_t dropped = 0;
  uint32_t pushed = 0;
  for (auto _ : state) {
    BlockQueue queue(kStreamBytes, kTakeRingBlocks);
    std::atomic<uint32_t> stop{0};
    std::thread reader([&] {
      std::this_thread::sleep_for(stall);
      while (stop.load(std::memory_order_acquire) == 0 || !queue.front().empty()) {
        if (queue.front().empty()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
          queue.pop();
        }
      }
    });
    // Through the stall and one block past it.
    const Clock::time_point start = Clock::now();
    for (Clock::time_point due = start; due <= start + stall + kBlockTime; due += kBlockTime) {
      std::this_thread::sleep_until(due);
      queue.push(block);
      ++pushed;
    }
    stop.store(1, std::memory_order_release);
    reader.join();
    dropped += queue.dropped();
  }
  state.counters["ring_blocks"] = static_cast<double>(kTakeRingBlocks);
  state.counters["pushed"] = pushed;
  state.counters["dropped"] = dropped;
}

BENCHMARK(pushShare)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(wakingPush)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(stalledWriter)
    ->Arg(1000)
    ->Arg(1900)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
