#pragma once

#include "synth/envelope_tick.h"
#include "synth/gate.h"
#include "synth/vca.h"

// The envelope's running values (time, level, the note it has applied), held
// by the audio thread for the length of a run and published by store(), with
// the main thread's settings (gate, lengths) as last read.
class VcaRun {
 public:
  // The running values and settings for a stretch of ticks, in locals of the
  // loop that makes them: from ticker(), back with keep().
  struct Ticker {
    // One tick; the level after it. See tickEnvelope. Inlined into the loop,
    // whose locals then hold the running values.
    [[gnu::always_inline]] float tick() {
      tickEnvelope(time, level, open, attack, peak, decay, end);
      return level;
    }

    float time;
    float level;
    bool open;  // the gate as last seen, until the note runs out
    float attack;
    float peak;
    float decay;
    float end;
  };

  explicit VcaRun(Vca& shared)
      : shared_(shared),
        time_(shared.time),
        level_(shared.level),
        appliedNote_(shared.appliedNote) {}

  // Reads the gate and the lengths as they are now. A note started since the
  // last reading restarts the run at time 0.
  void readSettings() {
    seen_ = shared_.gate.load();
    restartOnNewNote(seen_, appliedNote_, time_, level_);
    attack_ = shared_.attack;
    peak_ = shared_.peak;
    decay_ = shared_.decay;
  }

  Ticker ticker() const {
    return {time_, level_, Gate::isOpen(seen_),         attack_,
            peak_, decay_, envelopeEnd(attack_, decay_)};
  }
  // A note that has run out in the ticker's ticks closes the gate, unless
  // another note has started meanwhile.
  void keep(const Ticker& ticker) {
    time_ = ticker.time;
    level_ = ticker.level;
    if (Gate::isOpen(seen_) && !ticker.open) {
      shared_.gate.closeIfStill(seen_);
      seen_ = Gate::closed(seen_);
    }
  }

  void tick() {
    Ticker t = ticker();
    t.tick();
    keep(t);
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
