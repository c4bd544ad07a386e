#pragma once

#include "synth/oscillator.h"
#include "synth/oscillator_run.h"
#include "synth/vca.h"
#include "synth/vca_run.h"

// One tick of a shared record through the running copy the renderer ticks:
// the copy takes the record's values, ticks once and publishes them again.

// An oscillator from its applied values, as they are now.
inline void tickOnce(Oscillator& osc) {
  OscillatorRun run(osc);
  run.tick();
  run.store();
}

// The envelope, reading the gate and the lengths as they are now.
inline void tickOnce(Vca& vca) {
  VcaRun run(vca);
  run.readSettings();
  run.tick();
  run.store();
}
