#pragma once

#include <algorithm>
#include <cstdint>

#include "synth/constants.h"
#include "synth/note_frequency.h"
#include "synth/oscillator_run.h"
#include "synth/same_bits.h"
#include "synth/vca_run.h"
#include "synth/voice.h"
#include "synth/wave.h"

// What the scope draws at one step.
struct ScopePoint {
  float p1, p2, p3, p4;  // LFO outputs
  float voice;           // osc1's output times the sample scale
  float amplitude;       // osc1's applied amplitude after the envelope
};

// The global voice ticked on the audio thread, a reading's frames at a time
// (audioFrames) or frame by frame (audioFrame, scopeStep). The running
// values (positions, outputs, applied values, the envelope's time and level,
// osc1's base frequency, which the renderer sets from the note) stay here
// until store(). What the main thread sets (base values, waves, note, the
// envelope's lengths and gate) is read by readSettings(): before the first
// frame, then again at least every kFramesPerReading frames.
//
// Everything is defined here, so that a frame loop inlines it and keeps the
// run, whose address never leaves the loop's function, in registers.
class VoiceRun {
 public:
  // The settings are read once per 64 frames rather than at every frame, to
  // spare the reading's work: a change is heard within 64 frames (1.5 ms),
  // and from the first frame of the next call when made between two calls.
  static constexpr int32_t kFramesPerReading = 64;

  VoiceRun()
      : osc1_(*osc1),
        lfo1_(*lfo1),
        lfo2_(*lfo2),
        lfo3_(*lfo3),
        lfo4_(*lfo4),
        vca_(*vca),
        note_(note),
        pitch_(noteFrequency(note_)) {}

  void readSettings() {
    osc1_.readSettingsButFrequency();
    lfo1_.readSettings();
    lfo2_.readSettings();
    lfo3_.readSettings();
    lfo4_.readSettings();
    vca_.readSettings();
    // The power is evaluated again only when the note has changed.
    const int32_t n = note;
    if (n != note_) {
      note_ = n;
      pitch_ = noteFrequency(n);
    }
  }

  // One audio frame: the sample value before its conversion to 16 bits.
  // osc1's base frequency is set from the note after its applied frequency
  // has taken it, so a new pitch is heard from the next frame on.
  float audioFrame() {
    tickLfos();
    osc1_.refresh();
    osc1_.freq = pitch_;
    modulate();
    vca_.tick();
    osc1_.tick();
    return sampleValue(osc1_.out, vca_.level());
  }

  // The next `frames` audio frames, at most kFramesPerReading: write(i, value)
  // takes the sample value of frame i before its conversion to 16 bits.
  //
  // The same as audioFrame() `frames` times, but each part ticks through all
  // the frames in a loop of its own, on locals, with its wave chosen once:
  // the LFOs, then osc1 at its applied values with the envelope, whose time,
  // each tick added to the last, would wait on itself in a loop alone. Where
  // two oscillators draw noise from the one random source in turn, or a new
  // pitch starts at the second frame, the frames go one by one.
  template <typename Write>
  void audioFrames(int32_t frames, Write write) {
    if (drawsInTurn() || !sameBits(osc1_.freq, pitch_)) {
      for (int32_t i = 0; i < frames; ++i) {
        write(i, audioFrame());
      }
      return;
    }
    float lfoOuts[4][kFramesPerReading];
    OscillatorRun* const lfos[4] = {&lfo1_, &lfo2_, &lfo3_, &lfo4_};
    for (int k = 3; k >= 0; --k) {
      float* const outs = lfoOuts[k];
      if (lfos[k]->modulates()) {
        lfos[k]->renderUnmodulated(frames, [outs](int32_t i, float out) { outs[i] = out; });
      } else {
        lfos[k]->renderUnmodulated(frames, [](int32_t, float) {});
      }
    }

    osc1_.refresh();
    if (lfo1_.modulates() || lfo2_.modulates() || lfo3_.modulates() || lfo4_.modulates()) {
      float freqs[kFramesPerReading];
      float phases[kFramesPerReading];
      float ampls[kFramesPerReading];
      std::fill_n(freqs, frames, osc1_.aFreq);
      std::fill_n(phases, frames, osc1_.aPhase);
      std::fill_n(ampls, frames, osc1_.aAmpl);
      modulate(lfo1_, lfoOuts[0], ampls, frames);
      modulate(lfo2_, lfoOuts[1], freqs, frames);
      modulate(lfo3_, lfoOuts[2], phases, frames);
      modulate(lfo4_, lfoOuts[3], freqs, frames);
      osc1_.run([&](auto& osc) {
        shapedOsc1(
            frames, [&](int32_t i) { return osc.tick(freqs[i], phases[i], ampls[i]); }, write);
      });
    } else {
      osc1_.runSteady(frames, [&](auto& osc) {
        shapedOsc1(
            frames, [&](int32_t) { return osc.tick(); }, write);
      });
    }
  }

  // One step of the scope's preview: the pitch is not set from the note, and
  // the envelope scales osc1's amplitude before its tick.
  ScopePoint scopeStep() {
    tickLfos();
    osc1_.refresh();
    modulate();
    vca_.tick();
    osc1_.aAmpl = static_cast<float>(static_cast<double>(vca_.level()) * osc1_.aAmpl);
    osc1_.tick();
    const float voice = scaled(osc1_.out);
    return ScopePoint{lfo1_.out, lfo2_.out, lfo3_.out, lfo4_.out, voice, osc1_.aAmpl};
  }

  // Publishes the running values.
  void store() const {
    osc1_.store();
    osc1->freq = osc1_.freq;
    lfo1_.store();
    lfo2_.store();
    lfo3_.store();
    lfo4_.store();
    vca_.store();
  }

 private:
  void tickLfos() {
    lfo4_.refreshAndTickUnmodulated();
    lfo3_.refreshAndTickUnmodulated();
    lfo2_.refreshAndTickUnmodulated();
    lfo1_.refreshAndTickUnmodulated();
  }

  // Each LFO's output is a relative deviation: value * (1 + output), formed
  // as output * value + value. lfo4 acts on the frequency that lfo2 left.
  static float deviated(float value, float by) {
    return static_cast<float>(static_cast<double>(by) * value + static_cast<double>(value));
  }
  void modulate() {
    if (lfo1_.modulates()) {
      osc1_.aAmpl = deviated(osc1_.aAmpl, lfo1_.out);
    }
    if (lfo2_.modulates()) {
      osc1_.aFreq = deviated(osc1_.aFreq, lfo2_.out);
    }
    if (lfo3_.modulates()) {
      osc1_.aPhase = deviated(osc1_.aPhase, lfo3_.out);
    }
    if (lfo4_.modulates()) {
      osc1_.aFreq = deviated(osc1_.aFreq, lfo4_.out);
    }
  }
  // The same for `frames` frames of one applied value, from the LFO's outputs.
  static void modulate(const OscillatorRun& lfo, const float* outs, float* values, int32_t frames) {
    if (lfo.modulates()) {
      for (int32_t i = 0; i < frames; ++i) {
        values[i] = deviated(values[i], outs[i]);
      }
    }
  }

  // osc1 through the envelope for `frames` frames, tickOsc1(i) giving osc1's
  // output at frame i; write(i, value) takes each sample value.
  template <typename TickOsc1, typename Write>
  void shapedOsc1(int32_t frames, TickOsc1 tickOsc1, Write write) {
    VcaRun::Ticker envelope = vca_.ticker();
    for (int32_t i = 0; i < frames; ++i) {
      const float level = envelope.tick();
      write(i, sampleValue(tickOsc1(i), level));
    }
    vca_.keep(envelope);
  }

  // Whether two or more oscillators draw noise, at each tick in turn, from
  // the one random source.
  bool drawsInTurn() const {
    auto draws = [](const OscillatorRun& o) { return o.wave == Wave::kNoise ? 1 : 0; };
    return draws(osc1_) + draws(lfo1_) + draws(lfo2_) + draws(lfo3_) + draws(lfo4_) > 1;
  }

  // osc1's output to the sample scale, and that times the envelope's level.
  static float scaled(float out) {
    return static_cast<float>(static_cast<double>(out) * kSampleScale);
  }
  static float sampleValue(float out, float level) {
    return static_cast<float>(static_cast<double>(scaled(out)) * level);
  }

  OscillatorRun osc1_;
  OscillatorRun lfo1_;
  OscillatorRun lfo2_;
  OscillatorRun lfo3_;
  OscillatorRun lfo4_;
  VcaRun vca_;
  int32_t note_;
  float pitch_;
};
