#pragma once

#include <cmath>
#include <cstdint>

#include "synth/note_frequency.h"
#include "synth/sample_conversion.h"
#include "synth/voice.h"

// The voice's per-frame arithmetic as the plainest loop computes it, the
// yardstick of the renderer's speed: every operation in double, stored as
// float, libm's sine; nothing shared and nothing cached but the note's pitch.
// It takes the global voice's settings once, when it is made, and renders
// sines only, the waves of the voices it is measured on. An LFO that does not
// modulate osc1 is not heard, and is not computed.
class PlainVoice {
 public:
  PlainVoice()
      : osc1_(*osc1),
        lfos_{Sine(*lfo1), Sine(*lfo2), Sine(*lfo3), Sine(*lfo4)},
        note_(note),
        attack_(vca->attack),
        peak_(vca->peak),
        decay_(vca->decay) {}

  void noteOn() {
    time_ = 0.0f;
    level_ = 0.0f;
    gate_ = true;
  }
  bool sounding() const { return gate_; }

  // `frames` 16-bit stereo frames, as the renderer writes them.
  void render(int16_t* out, int32_t frames) {
    const float pitch = noteFrequency(note_);
    bool modulates[4];
    for (int l = 0; l < 4; ++l) {
      modulates[l] = lfos_[l].ampl != 0.0f && lfos_[l].freq != 0.0f;
    }
    for (int32_t i = 0; i < frames; ++i) {
      for (int l = 3; l >= 0; --l) {
        if (modulates[l]) {
          lfos_[l].tick(lfos_[l].freq, lfos_[l].phase, lfos_[l].ampl);
        }
      }
      float aFreq = osc1_.freq;
      float aPhase = osc1_.phase;
      float aAmpl = osc1_.ampl;
      osc1_.freq = pitch;
      if (modulates[0]) {
        aAmpl = deviate(aAmpl, lfos_[0].out);
      }
      if (modulates[1]) {
        aFreq = deviate(aFreq, lfos_[1].out);
      }
      if (modulates[2]) {
        aPhase = deviate(aPhase, lfos_[2].out);
      }
      if (modulates[3]) {
        aFreq = deviate(aFreq, lfos_[3].out);
      }
      tickEnvelope();
      osc1_.tick(aFreq, aPhase, aAmpl);
      const auto s = static_cast<float>(static_cast<double>(osc1_.out) * 10000.0);
      const auto v = static_cast<float>(static_cast<double>(s) * level_);
      out[2 * i] = out[2 * i + 1] = toSample16(v);
    }
  }

 private:
  struct Sine {
    explicit Sine(const Oscillator& o) : phase(o.phase), ampl(o.ampl), freq(o.freq) {}

    void tick(float aFreq, float aPhase, float aAmpl) {
      pos = static_cast<float>(static_cast<double>(pos) + static_cast<double>(aFreq) / 44100.0);
      if (pos > 10.0f) {
        pos = static_cast<float>(static_cast<double>(pos) - 10.0);
      }
      out = static_cast<float>(std::sin((static_cast<double>(pos) + aPhase) * 6.2831853) *
                               static_cast<double>(aAmpl));
    }

    float pos = 0.0f;
    float out = 0.0f;
    float phase;
    float ampl;
    float freq;
  };

  static float deviate(float value, float by) {
    return static_cast<float>(static_cast<double>(by) * value + static_cast<double>(value));
  }

  void tickEnvelope() {
    time_ = static_cast<float>(static_cast<double>(time_) + 0.05);
    if (!gate_) {
      level_ = 0.0f;
      return;
    }
    const auto end = static_cast<float>(static_cast<double>(attack_) + decay_);
    if (time_ >= end) {
      level_ = 0.0f;
      gate_ = false;
    } else if (time_ < attack_) {
      level_ = static_cast<float>(static_cast<double>(time_) * peak_ / attack_);
    } else {
      level_ = static_cast<float>(peak_ - (static_cast<double>(time_) - attack_) * peak_ / decay_);
    }
  }

  Sine osc1_;
  Sine lfos_[4];  // lfo1 to lfo4
  int32_t note_;
  float time_ = 0.0f;
  float level_ = 0.0f;
  float attack_;
  float peak_;
  float decay_;
  bool gate_ = false;
};
