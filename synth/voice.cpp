/*
 * Allocates the shared voice objects once, and plays a note by storing its number, then restarting
 * the envelope through the shared Vca.
 */
#include "synth/voice.h"

#include "synth/wave.h"

Oscillator* osc1 = nullptr;
Oscillator* lfo1 = nullptr;
Oscillator* lfo2 = nullptr;
Oscillator* lfo3 = nullptr;
Oscillator* lfo4 = nullptr;
Vca* vca = nullptr;
Relaxed<int32_t> note{58};

void createVoice() {
  osc1 = new Oscillator(1.0f, 440.0f, Wave::kSine);
  lfo1 = new Oscillator(1.0f, 0.0f, Wave::kSine);
  lfo2 = new Oscillator(1.0f, 0.0f, Wave::kSine);
  lfo3 = new Oscillator(1.0f, 0.0f, Wave::kSine);
  lfo4 = new Oscillator(1.0f, 0.0f, Wave::kSine);
  vca = new Vca();
}

// createVoice must have run first: noteOn is called through the vca pointer, which is null until
// then.
void playNote(int32_t n) {
  note = n;
  vca->noteOn();
}
