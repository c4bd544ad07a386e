#pragma once

#include <cstdint>
#include <optional>

// What MIDI controllers and program changes set: values the terminal's keys
// move too. A controller's value (0 to 127) sets its field to the value times
// the field's step:
//
//   controller                 field                                 step    range
//   1   modulation wheel       LFO2 amplitude (vibrato depth)        0.001   0 to 0.127
//   7   channel volume         OSC1 amplitude                        0.01    0 to 1.27
//   73  attack time            envelope attack                       100     0 to 12700
//   75  decay time             envelope decay                        100     0 to 12700
//   76  vibrato rate           LFO2 frequency, Hz                    0.1     0 to 12.7
//   77  vibrato depth          LFO2 amplitude                        0.001   0 to 0.127
//   92  tremolo depth          LFO1 amplitude                        0.01    0 to 1.27
//
// The steps are the keys' own, but the vibrato depth's, a tenth of it: a
// wheel's 127 positions then reach two semitones either way. A program
// change chooses OSC1's waveform: programs 1 to 5 (sent as 0 to 4) sine,
// ramp, ramp less one half, three-level square, sparse noise, and on
// round again from program 6. All notes off (123) and all sound off (120)
// are not set here: they close the gate.

enum class Control : uint8_t {
  osc1Amplitude,
  lfo1Amplitude,
  lfo2Frequency,
  lfo2Amplitude,
  attack,
  decay,
};

struct ControlSetting {
  Control control;
  double value;
};

constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;

// The setting controller `controller` at `value` makes; nothing for a
// controller outside the table.
std::optional<ControlSetting> controlSetting(uint8_t controller, uint8_t value);

// OSC1's waveform (1 to 5, as synth/wave.h numbers them) for a program.
int32_t programWave(uint8_t program);
