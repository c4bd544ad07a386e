#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/all_lfos.h"

// The voice written out plainly, operation by operation, with no atomics and
// none of the program's own units: the renderer must produce the same
// samples, and the scope pass the same picture and the same voice, to the last
// bit. It is also a yardstick of the renderer's speed (bench/engine_bench,
// beside bench/plain_loop), so render() computes nothing twice that a call's
// settings fix (see there).
// Its noise's integer conversions assume the values the tests give it.
namespace reference {

struct Osc {
  float out = 0, pos = 0, phase = 1, ampl, freq, aPhase = 1, aAmpl, aFreq;
  int32_t wave;
  Osc(float a, float f, int32_t w) : ampl(a), freq(f), aAmpl(a), aFreq(f), wave(w) {}

  // `draw` supplies the random source for the sparse noise. Inlined, so that
  // render() keeps the voice in registers and on its own stack.
  template <typename Draw>
  [[gnu::always_inline]] void tick(Draw&& draw) {
    if (!std::isfinite(pos)) {  // a lost position starts again from 0
      pos = 0;
    }
    pos = static_cast<float>(static_cast<double>(pos) + static_cast<double>(aFreq) / 44100.0);
    if (pos > 10.0) {
      pos = static_cast<float>(static_cast<double>(pos) - 10.0);
    }
    const double angle = (static_cast<double>(pos) + static_cast<double>(aPhase)) * 6.2831853;
    switch (wave) {
      case 1:
        out = static_cast<float>(std::sin(angle) * static_cast<double>(aAmpl));
        break;
      case 2:
        out = static_cast<float>(static_cast<double>(pos) * static_cast<double>(aAmpl));
        break;
      case 3:
        out = static_cast<float>(static_cast<double>(pos) * static_cast<double>(aAmpl) - 0.5);
        break;
      case 4: {
        const float s = static_cast<float>(std::sin(angle));
        out = s > 0.5 ? aAmpl : (s < -0.5 ? -aAmpl : 0.0f);
        break;
      }
      case 5: {
        if (aAmpl == 0) {
          out = 0;
          break;
        }
        int32_t v = 0;
        const int32_t n1 = static_cast<int32_t>(static_cast<double>(aFreq) - 439.0) + 1;
        if (draw() % n1 == 1) {
          const int32_t r2 = draw();
          v = r2 % (static_cast<int32_t>(static_cast<double>(aAmpl) * 100.0) + 111);
        }
        out = static_cast<float>((v - 50.0 * static_cast<double>(aAmpl)) / 100.0);
        break;
      }
      default:
        break;
    }
  }
};

struct Env {
  float time = 0, level = 0, attack = 100, peak = 1, decay = 2400;
  int32_t gate = 0;
  void noteOn() {
    level = 0;
    gate = 1;
    time = 0;
  }
  void tick() {
    time = static_cast<float>(static_cast<double>(time) + 0.05);
    if (gate != 1) {
      level = 0;
      return;
    }
    const float end = static_cast<float>(static_cast<double>(attack) + static_cast<double>(decay));
    if (time >= end) {
      level = 0;
      gate = 0;
    } else if (time < attack) {
      level = static_cast<float>(static_cast<double>(time) * peak / attack);
    } else {
      level = static_cast<float>(peak - (static_cast<double>(time) - attack) * peak / decay);
    }
  }
};

// The C library's generator from state 1, as the audio thread has it.
struct Lcg {
  uint32_t state = 1;
  int32_t operator()() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7fff);
  }
};

struct Voice {
  Osc osc1{1, 440, 1};
  Osc lfo[4] = {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}};  // lfo1 to lfo4
  Env vca;
  int32_t note = 58;
  Lcg random;

  // Every LFO moving and modulating osc1 (all_lfos.h).
  void activateAllLfos() {
    for (int i = 0; i < 4; ++i) {
      lfo[i].freq = kAllLfosFreq[i];
      lfo[i].ampl = kAllLfosAmpl[i];
    }
  }

  static void refresh(Osc& o) {
    o.aFreq = o.freq;
    o.aPhase = o.phase;
    o.aAmpl = o.ampl;
  }
  static bool active(const Osc& o) { return o.aAmpl != 0 && o.aFreq != 0; }
  static float deviate(float value, float by) {
    return static_cast<float>(static_cast<double>(by) * value + static_cast<double>(value));
  }

  // The LFOs, from lfo4 to lfo1.
  void tickLfos() {
    for (int i = 3; i >= 0; --i) {
      refresh(lfo[i]);
      lfo[i].tick(random);
    }
  }
  // A sample value to 16 bits: truncated, then wrapped modulo 65536; no
  // integer part (NaN, infinities) gives 0.
  static int16_t toInt16(float v) {
    if (std::fabs(v) < 2147483648.0f) {
      return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(v)));
    }
    if (!std::isfinite(v)) {
      return 0;
    }
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<int32_t>(std::fmod(static_cast<double>(v), 65536.0))));
  }
  // Each LFO's output is a relative deviation of an applied value of osc1.
  void modulate() {
    if (active(lfo[0]))
      osc1.aAmpl = deviate(osc1.aAmpl, lfo[0].out);
    if (active(lfo[1]))
      osc1.aFreq = deviate(osc1.aFreq, lfo[1].out);
    if (active(lfo[2]))
      osc1.aPhase = deviate(osc1.aPhase, lfo[2].out);
    if (active(lfo[3]))
      osc1.aFreq = deviate(osc1.aFreq, lfo[3].out);
  }

  // `frames` 16-bit stereo frames, left = right. The settings hold for the
  // length of a call, so what follows from them alone is found once: the
  // note's pitch, the LFOs' applied values, which LFOs move or draw (an LFO at
  // 0 Hz that draws no noise keeps its position and modulates nothing, so it
  // is not ticked once its position is finite) and which modulate osc1. The
  // voice runs in locals and is put back at the end.
  void render(int16_t* out, int32_t frames) {
    Osc o1 = osc1;
    Osc l1 = lfo[0];
    Osc l2 = lfo[1];
    Osc l3 = lfo[2];
    Osc l4 = lfo[3];
    Env env = vca;
    Lcg draw = random;
    refresh(l1);
    refresh(l2);
    refresh(l3);
    refresh(l4);
    const auto pitch = static_cast<float>(8.1757989 * std::pow(2.0, (note + 11) / 12.0));
    // A lost position starts again from 0 at the LFO's first tick.
    auto ticks = [](const Osc& o) { return o.aFreq != 0 || o.wave == 5 || !std::isfinite(o.pos); };
    const bool ticks1 = ticks(l1), ticks2 = ticks(l2), ticks3 = ticks(l3), ticks4 = ticks(l4);
    const bool heard1 = active(l1), heard2 = active(l2), heard3 = active(l3), heard4 = active(l4);
    for (int32_t i = 0; i < frames; ++i) {
      if (ticks4) {
        l4.tick(draw);
      }
      if (ticks3) {
        l3.tick(draw);
      }
      if (ticks2) {
        l2.tick(draw);
      }
      if (ticks1) {
        l1.tick(draw);
      }
      refresh(o1);
      o1.freq = pitch;  // heard from the next frame on
      if (heard1) {
        o1.aAmpl = deviate(o1.aAmpl, l1.out);
      }
      if (heard2) {
        o1.aFreq = deviate(o1.aFreq, l2.out);
      }
      if (heard3) {
        o1.aPhase = deviate(o1.aPhase, l3.out);
      }
      if (heard4) {
        o1.aFreq = deviate(o1.aFreq, l4.out);
      }
      env.tick();
      o1.tick(draw);
      const float s = static_cast<float>(static_cast<double>(o1.out) * 10000.0);
      const float v = static_cast<float>(static_cast<double>(s) * env.level);
      out[2 * i] = out[2 * i + 1] = toInt16(v);
    }
    osc1 = o1;
    lfo[0] = l1;
    lfo[1] = l2;
    lfo[2] = l3;
    lfo[3] = l4;
    vca = env;
    random = draw;
  }

  // The scope pass: 12802 steps from position 0 drawn into 640 x 800 pixel
  // words (row by row), the positions put back at the end.
  void scopePass(std::vector<uint32_t>& picture) {
    Osc* const all[] = {&osc1, &lfo[0], &lfo[1], &lfo[2], &lfo[3]};
    float saved[5];
    for (int i = 0; i < 5; ++i) {
      saved[i] = all[i]->pos;
      all[i]->pos = 0;
    }
    for (float x = 0; x < 640; x = static_cast<float>(static_cast<double>(x) + 0.05)) {
      tickLfos();
      refresh(osc1);
      modulate();
      vca.tick();
      osc1.aAmpl = static_cast<float>(static_cast<double>(vca.level) * osc1.aAmpl);
      osc1.tick(random);
      const float o = static_cast<float>(static_cast<double>(osc1.out) * 10000.0);
      const float a = osc1.aAmpl;
      const auto column = static_cast<int32_t>(x);
      auto point = [&](double row, uint32_t colour) {
        if (row >= 1 && row < 800) {
          picture[static_cast<size_t>(row) * 640 + column] = colour;
        }
      };
      point(100.0 * lfo[3].out + 120.0, 0xFF0000);
      point(100.0 * lfo[2].out + 120.0, 0xFF0000);
      point(100.0 * lfo[1].out + 120.0, 0x00FF00);
      point(100.0 * lfo[0].out + 120.0, 0x0000FF);
      point(o / 200.0 + 120.0, 0xFFFFFF);
      point(a / 200.0 + 240.0, 0xF0F0F0);
      point(120.0, 0xFF00FF);
      point(o / 300.0 + 450.0, 0xFFFFFF);
    }
    for (int i = 0; i < 5; ++i) {
      all[i]->pos = saved[i];
    }
  }
};

}  // namespace reference
