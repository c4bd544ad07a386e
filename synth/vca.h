#pragma once

#include <cstdint>

#include "synth/gate.h"
#include "synth/relaxed.h"

// The attack/decay loudness envelope. noteOn restarts it: level rises in a
// straight line from 0 to peak over `attack` time units, falls back to 0 over
// `decay`, and then the envelope closes its own gate. One tick is 0.05 time
// units. The main thread starts and stops notes and sets attack and decay
// while the audio thread ticks it through its running copy (VcaRun).
class Vca {
 public:
  Vca() = default;

  void noteOn();
  void noteOff();
  void printStatus() const;

  Relaxed<float> time{0.0f};
  Gate gate;
  Relaxed<float> level{0.0f};
  Relaxed<float> attack{100.0f};
  Relaxed<float> peak{1.0f};
  Relaxed<float> decay{2400.0f};

  // The note count whose restart has been applied; ticking thread only.
  Gate::Word appliedNote = 0;
};
