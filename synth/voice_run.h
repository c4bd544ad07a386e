#pragma once

#include <cstdint>

#include "synth/constants.h"
#include "synth/note_frequency.h"
#include "synth/oscillator_run.h"
#include "synth/vca_run.h"
#include "synth/voice.h"

// What the scope draws at one step.
struct ScopePoint {
  float p1, p2, p3, p4;  // LFO outputs
  float voice;           // osc1's output times the sample scale
  float amplitude;       // osc1's applied amplitude after the envelope
};

// The global voice ticked frame by frame on the audio thread. The running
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
  // A change is heard within 64 frames (1.5 ms), and from the first frame of
  // the next call when made between two calls. Reading once per 64 frames
  // rather than at every frame renders the default voice 1.6 times as fast,
  // the voice with all four LFOs 1.17 times.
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
    const auto s = static_cast<float>(static_cast<double>(osc1_.out) * kSampleScale);
    return static_cast<float>(static_cast<double>(s) * vca_.level());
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
    const auto voice = static_cast<float>(static_cast<double>(osc1_.out) * kSampleScale);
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
  void modulate() {
    auto deviate = [](float& value, float by) {
      value = static_cast<float>(static_cast<double>(by) * value + static_cast<double>(value));
    };
    if (lfo1_.modulates()) {
      deviate(osc1_.aAmpl, lfo1_.out);
    }
    if (lfo2_.modulates()) {
      deviate(osc1_.aFreq, lfo2_.out);
    }
    if (lfo3_.modulates()) {
      deviate(osc1_.aPhase, lfo3_.out);
    }
    if (lfo4_.modulates()) {
      deviate(osc1_.aFreq, lfo4_.out);
    }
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
