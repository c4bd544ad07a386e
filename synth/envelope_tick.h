#pragma once

#include "synth/gate.h"

// The envelope's steps on plain values, for the Vca and its running copy.

// With the gate word `seen` just read: a note started since the one counted
// in `appliedNote` restarts the envelope at time 0.
inline void restartOnNewNote(Gate::Word seen, Gate::Word& appliedNote, float& time, float& level) {
  if (Gate::noteCount(seen) != appliedNote) {
    appliedNote = Gate::noteCount(seen);
    time = 0.0f;
    level = 0.0f;
  }
}

// One tick of 0.05 time units with the gate word `seen`: the level rises in a
// straight line from 0 to `peak` over `attack` time units and falls back to 0
// over `decay`. A note that runs out closes the gate, unless another note has
// started meanwhile, and `seen` with it.
inline void tickEnvelope(float& time, float& level, Gate::Word& seen, Gate& gate, float attack,
                         float peak, float decay) {
  const float t = static_cast<float>(static_cast<double>(time) + 0.05);
  time = t;
  if (!Gate::isOpen(seen)) {
    level = 0.0f;
    return;
  }
  const float end = static_cast<float>(static_cast<double>(attack) + decay);
  if (t >= end) {  // wins over the attack test when decay is negative
    level = 0.0f;
    gate.closeIfStill(seen);
    seen = Gate::closed(seen);
  } else if (t < attack) {
    level = static_cast<float>(static_cast<double>(t) * peak / attack);
  } else {
    level = static_cast<float>(peak - (static_cast<double>(t) - attack) * peak / decay);
  }
}
