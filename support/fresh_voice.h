#pragma once

#include "support/all_lfos.h"
#include "synth/voice.h"

// Replaces the global voice with a newly created one, as at start-up. The
// program never frees its voice; tests free the previous one so that every
// test starts from the same state and leak checks stay meaningful.
inline void freshVoice() {
  delete osc1;
  delete lfo1;
  delete lfo2;
  delete lfo3;
  delete lfo4;
  delete vca;
  createVoice();
  note = 58;
}

// The global voice with every LFO moving and modulating osc1 (all_lfos.h).
inline void activateAllLfos() {
  Oscillator* const lfos[4] = {lfo1, lfo2, lfo3, lfo4};
  for (int i = 0; i < 4; ++i) {
    lfos[i]->freq = kAllLfosFreq[i];
    lfos[i]->ampl = kAllLfosAmpl[i];
  }
}
