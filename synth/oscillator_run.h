#pragma once

#include <cstdint>

#include "synth/oscillator.h"
#include "synth/same_bits.h"
#include "synth/wave.h"
#include "synth/wave_tick.h"

// An oscillator's running values (position, output, applied values), held by
// the audio thread for the length of a run and published by store(), with the
// main thread's settings (base values, wave) as last read.
class OscillatorRun {
 public:
  // The running values for a stretch of ticks, in locals of the loop that
  // makes them, with the wave chosen once for all of them, and whether every
  // position they start from is known to be finite (see runSteady()).
  template <int32_t kWave, bool kFinite>
  struct Ticker {
    // One tick at the applied values as they are; its output. Inlined into
    // the loop, whose locals then hold the running values.
    [[gnu::always_inline]] float tick() {
      pos = kFinite ? advanceFinite(pos, step) : advancePosition(pos, step);
      out = waveOutput<kWave>(pos, aPhase, aAmpl, aFreq, out);
      return out;
    }
    // One tick at the applied values given.
    [[gnu::always_inline]] float tick(float freq, float phase, float ampl) {
      static_assert(!kFinite, "a new step voids the test of the positions");
      followStep(freq, stepFreq, step);
      aFreq = freq;
      aPhase = phase;
      aAmpl = ampl;
      return tick();
    }

    float pos;
    float out;
    float aPhase;
    float aAmpl;
    float aFreq;
    float stepFreq;  // the frequency step was divided from
    double step;
  };

  explicit OscillatorRun(Oscillator& shared)
      : pos(shared.pos),
        out(shared.out),
        aPhase(shared.aPhase),
        aAmpl(shared.aAmpl),
        aFreq(shared.aFreq),
        freq(shared.freq),
        phase(shared.phase),
        ampl(shared.ampl),
        wave(shared.wave),
        shared_(shared),
        stepFreq_(aFreq),
        step_(positionStep(aFreq)) {}

  // Reads the base values and the wave as they are now.
  void readSettings() {
    readSettingsButFrequency();
    const float f = shared_.freq;
    repeats_ = repeats_ && sameBits(f, freq);
    freq = f;
    modulates_ = ampl != 0.0f && freq != 0.0f;
  }
  // The same, for osc1, whose base frequency the run sets from the note.
  void readSettingsButFrequency() {
    const float ph = shared_.phase;
    const float a = shared_.ampl;
    const int32_t w = shared_.wave;
    repeats_ = repeats_ && sameBits(ph, phase) && sameBits(a, ampl) && w == wave;
    phase = ph;
    ampl = a;
    wave = w;
  }

  // The applied values take the base values.
  void refresh() {
    aFreq = freq;
    aPhase = phase;
    aAmpl = ampl;
  }

  // Calls loop(ticker) with a Ticker of the running values, and keeps them
  // when it returns.
  template <typename Loop>
  void run(Loop&& loop) {
    updateStep();
    runAs<false>(loop);
  }
  // The same for a loop that makes `ticks` ticks at the applied values as
  // they are: where none of them can start from a position that is not
  // finite, the ticker leaves out advancePosition's test.
  template <typename Loop>
  void runSteady(int32_t ticks, Loop&& loop) {
    updateStep();
    if (staysFinite(pos, step_, ticks)) {
      runAs<true>(loop);
    } else {
      runAs<false>(loop);
    }
  }

  // One tick at the applied values as they are, on the running values in
  // place: a Ticker's arithmetic without its copies, which a loop of single
  // ticks (the scope's) would make at every step.
  void tick() {
    updateStep();
    pos = advancePosition(pos, step_);
    withWave(wave, [&](auto shape) {
      out = waveOutput<decltype(shape)::value>(pos, aPhase, aAmpl, aFreq, out);
    });
  }

  // refresh() and tick() for an oscillator that nothing modulates (an LFO).
  // A tick that leaves the position where it was (an LFO at 0 Hz) is repeated
  // exactly by every later one until a setting changes: they are not made.
  void refreshAndTickUnmodulated() {
    if (!repeats_) {
      refresh();
      const float before = pos;
      tick();
      // The noise draws from the random source at every tick.
      repeats_ = sameBits(pos, before) && wave != Wave::kNoise;
    }
  }
  // The same `frames` times, the output of the i-th handed to each(i, out).
  template <typename Each>
  void renderUnmodulated(int32_t frames, Each&& each) {
    if (repeats_) {
      for (int32_t i = 0; i < frames; ++i) {
        each(i, out);
      }
      return;
    }
    refresh();
    runSteady(frames, [&](auto& ticker) {
      for (int32_t i = 0; i < frames; ++i) {
        each(i, ticker.tick());
      }
    });
    repeats_ = nextTickRepeats();
  }

  // Whether, as an LFO, it modulates osc1: applied amplitude and frequency
  // both non-zero, as refresh() makes them from the settings.
  bool modulates() const { return modulates_; }

  void store() const {
    shared_.pos = pos;
    shared_.out = out;
    shared_.aPhase = aPhase;
    shared_.aAmpl = aAmpl;
    shared_.aFreq = aFreq;
  }

  // Running values.
  float pos;
  float out;
  float aPhase;
  float aAmpl;
  float aFreq;
  // Settings.
  float freq;
  float phase;
  float ampl;
  int32_t wave;

 private:
  void updateStep() { followStep(aFreq, stepFreq_, step_); }
  template <bool kFinite, typename Loop>
  void runAs(Loop& loop) {
    withWave(wave, [&](auto shape) {
      Ticker<decltype(shape)::value, kFinite> ticker{pos,   out,       aPhase, aAmpl,
                                                     aFreq, stepFreq_, step_};
      loop(ticker);
      pos = ticker.pos;
      out = ticker.out;
      aPhase = ticker.aPhase;
      aAmpl = ticker.aAmpl;
      aFreq = ticker.aFreq;
      stepFreq_ = ticker.stepFreq;
      step_ = ticker.step;
    });
  }

  // Whether the next tick at the applied values as they are would leave the
  // position where it is. The noise draws from the random source at every
  // tick.
  bool nextTickRepeats() const {
    return sameBits(advancePosition(pos, step_), pos) && wave != Wave::kNoise;
  }

  Oscillator& shared_;
  float stepFreq_;  // the frequency step_ was divided from
  double step_;
  bool repeats_ = false;
  bool modulates_ = false;
};
