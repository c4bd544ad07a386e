#pragma once

#include <cstdint>

#include "synth/relaxed.h"

// One oscillator: five waveforms, ticked once per 44100 Hz frame.
//
// The base values (phase, ampl, freq) are the user's; a tick reads only the
// applied values (aPhase, aAmpl, aFreq), which the audio thread refreshes from
// the base values, and modulates, before every tick. A plain record shared by
// the main thread, which writes the base values and wave, and the audio
// thread, which ticks it through its running copy (OscillatorRun): every
// field is a single relaxed 32-bit word.
class Oscillator {
 public:
  Oscillator(float ampl, float freq, int32_t wave);

  void printStatus() const;

  Relaxed<float> out;
  Relaxed<float> pos;  // in cycles, wrapped at 10
  Relaxed<float> phase;
  Relaxed<float> ampl;
  Relaxed<float> freq;
  Relaxed<float> aPhase;
  Relaxed<float> aAmpl;
  Relaxed<float> aFreq;
  Relaxed<int32_t> wave;  // see Wave
};

static_assert(sizeof(Oscillator) == 9 * 4, "an oscillator is its nine 32-bit fields");
