// The two resamplers of Debian that can take the stream from 44100 Hz to a
// device's 48000 Hz, at the settings a program would pick, and our converter
// on the one chosen:
// - quality, printed first: stepped sines from note 63 (587.33 Hz) up to
//   21 kHz, each converted over two seconds and fitted at its own frequency
//   in the output; the gain of the fit (the passband) and what is left over
//   (THD+N: distortion, images and aliases, noise) against it;
// - cost of one 8192-frame stereo block, as a fraction of the block's own
//   playing time (counter "block_percent_cpu", the thread's CPU time).
#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/stream_format.h"
#include "sound/rate_converter.h"

namespace {

constexpr int kFromRate = kMixRate;
constexpr int kToRate = 48000;
constexpr double kBlockSeconds = static_cast<double>(kFramesPerBlock) / kFromRate;  // 185.8 ms
constexpr double kRatio = static_cast<double>(kToRate) / kFromRate;
// Room for a block's output and what a resampler holds back.
constexpr int64_t kOutputRoom = 2 * kFramesPerBlock;

// Converts interleaved stereo floats a block at a time, keeping its state.
using Resampler = std::function<int64_t(const float* in, int64_t frames, float* out)>;

struct Setting {
  const char* name;
  std::function<Resampler()> make;
};

Resampler libsamplerate(int type) {
  int error = 0;
  std::shared_ptr<SRC_STATE> state(src_new(type, 2, &error), src_delete);
  return [state](const float* in, int64_t frames, float* out) {
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = static_cast<long>(frames);
    data.data_out = out;
    data.output_frames = static_cast<long>(kOutputRoom);
    data.src_ratio = kRatio;
    src_process(state.get(), &data);
    return static_cast<int64_t>(data.output_frames_gen);
  };
}

Resampler speex(int quality) {
  int error = 0;
  std::shared_ptr<SpeexResamplerState> state(
      speex_resampler_init(2, kFromRate, kToRate, quality, &error), speex_resampler_destroy);
  return [state](const float* in, int64_t frames, float* out) {
    spx_uint32_t inFrames = static_cast<spx_uint32_t>(frames);
    spx_uint32_t outFrames = static_cast<spx_uint32_t>(kOutputRoom);
    speex_resampler_process_interleaved_float(state.get(), in, &inFrames, out, &outFrames);
    return static_cast<int64_t>(outFrames);
  };
}

const std::vector<Setting>& settings() {
  static const std::vector<Setting> all = {
      {"libsamplerate SRC_SINC_FASTEST", [] { return libsamplerate(SRC_SINC_FASTEST); }},
      {"libsamplerate SRC_SINC_MEDIUM_QUALITY",
       [] { return libsamplerate(SRC_SINC_MEDIUM_QUALITY); }},
      {"speexdsp quality 3 (VOIP)", [] { return speex(SPEEX_RESAMPLER_QUALITY_VOIP); }},
      {"speexdsp quality 4 (DEFAULT)", [] { return speex(SPEEX_RESAMPLER_QUALITY_DEFAULT); }},
      {"speexdsp quality 5 (DESKTOP)", [] { return speex(SPEEX_RESAMPLER_QUALITY_DESKTOP); }},
  };
  return all;
}

std::vector<float> stereoSine(double hz, double amplitude, int64_t frames) {
  std::vector<float> samples(2 * frames);
  for (int64_t i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / kFromRate);
    samples[2 * i] = samples[2 * i + 1] = static_cast<float>(value);
  }
  return samples;
}

struct Fit {
  double gainDb;
  double thdNoiseDb;
};

// The left channel's least-squares fit to a sine and cosine at `hz` (and an
// offset) over frames [first, last): its amplitude against `amplitude`, and
// the rest against the fit.
Fit fitSine(const std::vector<float>& stereo, int64_t first, int64_t last, double hz, int rate,
            double amplitude) {
  // Normal equations of three unknowns: sine, cosine, offset.
  double m[3][3] = {};
  double v[3] = {};
  for (int64_t i = first; i < last; ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * i / rate;
    const double basis[3] = {std::sin(phase), std::cos(phase), 1.0};
    for (int r = 0; r < 3; ++r) {
      v[r] += basis[r] * stereo[2 * i];
      for (int c = 0; c < 3; ++c) {
        m[r][c] += basis[r] * basis[c];
      }
    }
  }
  // Gaussian elimination; the matrix is well conditioned over many periods.
  for (int p = 0; p < 3; ++p) {
    for (int r = p + 1; r < 3; ++r) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 3; ++c) {
        m[r][c] -= f * m[p][c];
      }
      v[r] -= f * v[p];
    }
  }
  double x[3];
  for (int r = 2; r >= 0; --r) {
    double sum = v[r];
    for (int c = r + 1; c < 3; ++c) {
      sum -= m[r][c] * x[c];
    }
    x[r] = sum / m[r][r];
  }
  double residual = 0.0;
  for (int64_t i = first; i < last; ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * i / rate;
    const double e = stereo[2 * i] - (x[0] * std::sin(phase) + x[1] * std::cos(phase) + x[2]);
    residual += e * e;
  }
  const double fitted = std::hypot(x[0], x[1]);
  const double residualRms = std::sqrt(residual / static_cast<double>(last - first));
  return {20.0 * std::log10(fitted / amplitude),
          20.0 * std::log10(residualRms / (fitted / std::numbers::sqrt2))};
}

// Two seconds of a sine at `hz` through a fresh resampler, block by block.
Fit measure(const Setting& setting, double hz) {
  constexpr int64_t kFrames = 2 * kFromRate;
  constexpr double kAmplitude = 0.5;
  const std::vector<float> input = stereoSine(hz, kAmplitude, kFrames);
  Resampler resample = setting.make();
  std::vector<float> output;
  std::vector<float> block(2 * kOutputRoom);
  for (int64_t at = 0; at + kFramesPerBlock <= kFrames; at += kFramesPerBlock) {
    const int64_t made = resample(input.data() + 2 * at, kFramesPerBlock, block.data());
    output.insert(output.end(), block.begin(), block.begin() + 2 * made);
  }
  const int64_t frames = static_cast<int64_t>(output.size() / 2);
  // Past the filter's start, and short of the end.
  return fitSine(output, kToRate / 10, frames - kToRate / 10, hz, kToRate, kAmplitude);
}

void printQuality() {
  const double tones[] = {587.33, 1000, 5000, 10000, 15000, 18000, 19000, 20000, 21000};
  std::printf("44100 -> 48000 Hz, sine of amplitude 0.5: gain dB / THD+N dB at each frequency\n");
  std::printf("%-40s", "setting");
  for (const double hz : tones) {
    std::printf(" %13.0f", hz);
  }
  std::printf("\n");
  for (const Setting& setting : settings()) {
    std::printf("%-40s", setting.name);
    for (const double hz : tones) {
      const Fit fit = measure(setting, hz);
      std::printf(" %6.2f/%6.1f", fit.gainDb, fit.thdNoiseDb);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

double threadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Runs `convertBlock` for every iteration; its CPU time as a share of a
// block's playing time.
template <typename ConvertBlock>
void timeBlocks(benchmark::State& state, ConvertBlock convertBlock) {
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    convertBlock();
    benchmark::ClobberMemory();
  }
  const double cpu = threadCpuSeconds() - start;
  state.counters["block_percent_cpu"] =
      100.0 * cpu / static_cast<double>(state.iterations()) / kBlockSeconds;
}

void BM_Resampler(benchmark::State& state, const Setting* setting) {
  const std::vector<float> input = stereoSine(587.33, 0.3, kFramesPerBlock);
  std::vector<float> output(2 * kOutputRoom);
  Resampler resample = setting->make();
  timeBlocks(state, [&] {
    benchmark::DoNotOptimize(resample(input.data(), kFramesPerBlock, output.data()));
  });
}

// Ours, from the stream's 16-bit frames to the device's floats.
void BM_RateConverter(benchmark::State& state) {
  std::vector<int16_t> input(2 * kFramesPerBlock);
  for (int64_t i = 0; i < kFramesPerBlock; ++i) {
    const double value = 10000.0 * std::sin(2.0 * std::numbers::pi * 587.33 * i / kFromRate);
    input[2 * i] = input[2 * i + 1] = static_cast<int16_t>(value);
  }
  RateConverter converter(kFromRate, kToRate);
  timeBlocks(state, [&] {
    for (int64_t at = 0; at < kFramesPerBlock; at += RateConverter::kStretchFrames) {
      benchmark::DoNotOptimize(
          converter.convert(input.data() + 2 * at, RateConverter::kStretchFrames).data());
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  printQuality();
  for (const Setting& setting : settings()) {
    benchmark::RegisterBenchmark(setting.name, BM_Resampler, &setting);
  }
  benchmark::RegisterBenchmark("RateConverter (ours)", BM_RateConverter);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
