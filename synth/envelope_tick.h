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

// When a note runs out: attack + decay, stored as float.
inline float envelopeEnd(float attack, float decay) {
  return static_cast<float>(static_cast<double>(attack) + decay);
}

// One tick of 0.05 time units while the gate, as last seen, is `open`: the
// level rises in a straight line from 0 to `peak` over `attack` time units
// and falls back to 0 over `decay`, and at `end` (envelopeEnd) the note has
// run out and `open` turns false. Closing the gate itself is the caller's.
inline void tickEnvelope(float& time, float& level, bool& open, float attack, float peak,
                         float decay, float end) {
  const float t = static_cast<float>(static_cast<double>(time) + 0.05);
  time = t;
  if (!open) {
    level = 0.0f;
  } else if (t >= end) {  // wins over the attack test when decay is negative
    level = 0.0f;
    open = false;
  } else if (t < attack) {
    level = static_cast<float>(static_cast<double>(t) * peak / attack);
  } else {
    level = static_cast<float>(peak - (static_cast<double>(t) - attack) * peak / decay);
  }
}
