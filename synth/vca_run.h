#pragma once

#include "synth/gate.h"
#include "synth/vca.h"

// The envelope's running values (time, level, the note it has applied), held
// by the audio thread for the length of a run and published by store(), with
// the main thread's settings (gate, lengths) as last read.
class VcaRun {
 public:
  explicit VcaRun(Vca& shared)
      : shared_(shared),
        time_(shared.time),
        level_(shared.level),
        appliedNote_(shared.appliedNote) {}

  // Reads the gate and the lengths as they are now. A note started since the
  // last reading restarts the run at time 0.
  void readSettings() {
    seen_ = shared_.gate.load();
    if (Gate::noteCount(seen_) != appliedNote_) {
      appliedNote_ = Gate::noteCount(seen_);
      time_ = 0.0f;
      level_ = 0.0f;
    }
    attack_ = shared_.attack;
    peak_ = shared_.peak;
    decay_ = shared_.decay;
  }

  // One tick of 0.05 time units. A note that runs out closes the gate,
  // unless another note has started meanwhile.
  void tick() {
    const float t = static_cast<float>(static_cast<double>(time_) + 0.05);
    time_ = t;
    if (!Gate::isOpen(seen_)) {
      level_ = 0.0f;
      return;
    }
    const float end = static_cast<float>(static_cast<double>(attack_) + decay_);
    if (t >= end) {  // wins over the attack test when decay is negative
      level_ = 0.0f;
      shared_.gate.closeIfStill(seen_);
      seen_ = Gate::closed(seen_);
    } else if (t < attack_) {
      level_ = static_cast<float>(static_cast<double>(t) * peak_ / attack_);
    } else {
      level_ = static_cast<float>(peak_ - (static_cast<double>(t) - attack_) * peak_ / decay_);
    }
  }

  float level() const { return level_; }

  void store() const {
    shared_.time = time_;
    shared_.level = level_;
    shared_.appliedNote = appliedNote_;
  }

 private:
  Vca& shared_;
  float time_;
  float level_;
  Gate::Word appliedNote_;
  Gate::Word seen_ = 0;
  float attack_ = 0.0f;
  float peak_ = 0.0f;
  float decay_ = 0.0f;
};
