// The voice's 16-bit output with only the arithmetic it needs, in a program of
// its own that shares nothing with the engine: per frame the envelope's tick,
// osc1's sine tick (the position's step in double, the wrap, the sine, the
// amplitude), the scale, the level and the 16-bit conversion to both channels;
// with --all-lfos also the four LFOs' sine ticks (the figures of
// support/all_lfos.h, written out here) and their modulation of osc1. A
// note starts at a block's start whenever the last one has ended, as
// engine_bench starts them for the renderer, whose output this is to the last
// bit (engine_bench compares the two).
//
//   plain_loop [--all-lfos] [seconds]          frames per second on this thread's CPU time
//   plain_loop [--all-lfos] --raw [seconds]    the frames themselves, on standard output
//
// seconds of audio, 600 unless given.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/stream_format.h"

namespace {

// The oscillators' decimal constant, not 2 pi in full.
constexpr double kCycle = 6.2831853;

struct Voice {
  // Settings.
  float freq = 440.0f, phase = 1.0f, ampl = 1.0f;  // osc1
  float lfoFreq[4] = {}, lfoPhase[4] = {1.0f, 1.0f, 1.0f, 1.0f}, lfoAmpl[4] = {1, 1, 1, 1};
  float attack = 100.0f, peak = 1.0f, decay = 2400.0f;
  // Running values.
  float pos = 0.0f;
  float lfoPos[4] = {};
  float time = 0.0f, level = 0.0f;
  bool gate = false;
};

// Truncated toward zero and wrapped modulo 65536; NaN and the infinities give 0.
int16_t toSample16(float v) {
  if (std::fabs(v) < 2147483648.0f) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(v)));
  }
  if (!std::isfinite(v)) {
    return 0;
  }
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<int32_t>(std::fmod(static_cast<double>(v), 65536.0))));
}

// The next position of an oscillator, wrapped once from above 10.
float advance(float pos, double step) {
  const auto p = static_cast<float>(static_cast<double>(pos) + step);
  return p > 10.0f ? static_cast<float>(static_cast<double>(p) - 10.0) : p;
}

// value * (1 + by), formed as by * value + value.
float deviate(float value, float by) {
  return static_cast<float>(static_cast<double>(by) * value + static_cast<double>(value));
}

// One block. Never inlined, so that the settings reach it at run time, as the
// user's reach the renderer, and no constant of theirs is folded in.
template <bool kLfos>
[[gnu::noinline]] void renderBlock(Voice& voice, int16_t* out) {
  if (!voice.gate) {
    voice.gate = true;
    voice.time = 0.0f;
    voice.level = 0.0f;
  }
  const float freq = voice.freq, phase = voice.phase, ampl = voice.ampl;
  const float attack = voice.attack, peak = voice.peak, decay = voice.decay;
  const auto end = static_cast<float>(static_cast<double>(attack) + decay);
  const double fixedStep = static_cast<double>(freq) / kMixRate;
  double lfoStep[4];
  float lfoPhase[4], lfoAmpl[4];
  for (int k = 0; k < 4; ++k) {
    lfoStep[k] = static_cast<double>(voice.lfoFreq[k]) / kMixRate;
    lfoPhase[k] = voice.lfoPhase[k];
    lfoAmpl[k] = voice.lfoAmpl[k];
  }
  float pos = voice.pos, time = voice.time, level = voice.level;
  bool gate = voice.gate;
  float lfoPos[4] = {voice.lfoPos[0], voice.lfoPos[1], voice.lfoPos[2], voice.lfoPos[3]};
  for (int32_t i = 0; i < kFramesPerBlock; ++i) {
    double step = fixedStep;
    float aPhase = phase, aAmpl = ampl;
    if constexpr (kLfos) {
      float lfoOut[4];
      for (int k = 3; k >= 0; --k) {
        lfoPos[k] = advance(lfoPos[k], lfoStep[k]);
        lfoOut[k] = static_cast<float>(
            std::sin((static_cast<double>(lfoPos[k]) + lfoPhase[k]) * kCycle) * lfoAmpl[k]);
      }
      aAmpl = deviate(aAmpl, lfoOut[0]);
      const float aFreq = deviate(deviate(freq, lfoOut[1]), lfoOut[3]);
      aPhase = deviate(aPhase, lfoOut[2]);
      step = static_cast<double>(aFreq) / kMixRate;
    }

    time = static_cast<float>(static_cast<double>(time) + 0.05);
    if (!gate) {
      level = 0.0f;
    } else if (time >= end) {
      level = 0.0f;
      gate = false;
    } else if (time < attack) {
      level = static_cast<float>(static_cast<double>(time) * peak / attack);
    } else {
      level = static_cast<float>(peak - (static_cast<double>(time) - attack) * peak / decay);
    }

    pos = advance(pos, step);
    const auto o =
        static_cast<float>(std::sin((static_cast<double>(pos) + aPhase) * kCycle) * aAmpl);
    const auto s = static_cast<float>(static_cast<double>(o) * 10000.0f);
    const int16_t sample = toSample16(static_cast<float>(static_cast<double>(s) * level));
    out[2 * i] = sample;
    out[2 * i + 1] = sample;
  }
  voice.pos = pos;
  voice.time = time;
  voice.level = level;
  voice.gate = gate;
  for (int k = 0; k < 4; ++k) {
    voice.lfoPos[k] = lfoPos[k];
  }
}

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool allLfos = arg < argc && std::strcmp(argv[arg], "--all-lfos") == 0;
  arg += allLfos ? 1 : 0;
  const bool raw = arg < argc && std::strcmp(argv[arg], "--raw") == 0;
  arg += raw ? 1 : 0;
  const long seconds = arg < argc ? std::strtol(argv[arg++], nullptr, 10) : 600;
  if (seconds <= 0 || seconds > 86400 || arg != argc) {
    std::fprintf(stderr, "usage: plain_loop [--all-lfos] [--raw] [seconds]\n");
    return 2;
  }
  Voice voice;
  if (allLfos) {
    const float freqs[4] = {2.0f, 3.0f, 0.5f, 5.0f};
    const float ampls[4] = {0.5f, 0.1f, 0.3f, 0.05f};
    for (int k = 0; k < 4; ++k) {
      voice.lfoFreq[k] = freqs[k];
      voice.lfoAmpl[k] = ampls[k];
    }
  }
  auto* render = allLfos ? renderBlock<true> : renderBlock<false>;
  const int64_t blocks = seconds * kMixRate / kFramesPerBlock;
  std::vector<int16_t> block(kFramesPerBlock * kChannels);
  if (raw) {
    for (int64_t b = 0; b < blocks; ++b) {
      render(voice, block.data());
      if (std::fwrite(block.data(), kBytesPerFrame, kFramesPerBlock, stdout) != kFramesPerBlock) {
        return 1;
      }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const double start = threadSeconds();
  for (int64_t b = 0; b < blocks; ++b) {
    render(voice, block.data());
    asm volatile("" : : "r"(block.data()) : "memory");  // the block counts as read
  }
  const double took = threadSeconds() - start;
  std::printf("%.0f\n", static_cast<double>(blocks * kFramesPerBlock) / took);
  return 0;
}
