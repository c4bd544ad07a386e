/*
 * Turns a console key or a MIDI command into changes on the shared voice: the note, the
 * oscillators' amplitudes, frequencies and waveforms, and the envelope's attack and decay. A key
 * goes through firstKeys, selectWaves, secondKeys and clampAll in that order, so ',' and ';'
 * change the attack before the note they start. A MIDI command skips both key switches but goes
 * through the same wave selection and clamps. The waveform selectors are globals that wrap back to
 * Wave::kSine once they pass Wave::kNoise.
 */
#include "app/command_keys.h"

#include <cstdio>

#include "app/app_state.h"
#include "console/output.h"
#include "midi/midi_interpreter.h"
#include "synth/voice.h"
#include "synth/wave.h"

namespace {

// Adds in double and stores the sum narrowed to float: an attack of 900 plus 100 gives 1000.
void add(Relaxed<float>& field, double step) {
  field = static_cast<float>(static_cast<double>(field) + step);
}

// `note` has no bound; it wraps at the ends of its range rather than overflow.
void shiftNote(int32_t by) {
  // The sum is taken in uint32_t so the wrap is defined: INT32_MAX shifted by 1 comes back as
  // INT32_MIN.
  note = static_cast<int32_t>(static_cast<uint32_t>(int32_t{note}) + static_cast<uint32_t>(by));
}

// Keys that change a value, taken before the wave selection.
void firstKeys(unsigned char key) {
  // Only raises a selector here; selectWaves, called next, wraps it and hands it to its
  // oscillator.
  switch (key) {
    case 'a':
      shiftNote(1);
      break;
    case 'q':
      shiftNote(-1);
      break;
    case ',':
      add(vca->attack, 100.0);
      break;
    case ';':
      add(vca->attack, -100.0);
      break;
    case ':':
      add(vca->decay, 100.0);
      break;
    case '=':
      add(vca->decay, -100.0);
      break;
    case '+':
      ++osc1WaveSel;
      break;
    case '7':
      ++lfo1WaveSel;
      break;
    case '8':
      ++lfo2WaveSel;
      break;
    case '9':
      ++lfo3WaveSel;
      break;
    case '4':
      ++lfo4WaveSel;
      break;
    default:
      break;
  }
}

void selectWaves() {
  // Holds a reference to each selector, so the wrap in the first loop writes back to the global
  // itself.
  struct Selection {
    int32_t& selector;
    Oscillator* osc;
  };
  const Selection selections[] = {{osc1WaveSel, osc1},
                                  {lfo1WaveSel, lfo1},
                                  {lfo2WaveSel, lfo2},
                                  {lfo3WaveSel, lfo3},
                                  {lfo4WaveSel, lfo4}};
  for (const Selection& s : selections) {
    // A selector at kNoise raised by '+' is kNoise + 1 and goes back to kSine.
    if (s.selector > Wave::kNoise) {
      s.selector = Wave::kSine;
    }
  }
  for (const Selection& s : selections) {
    // A selector still at 0, or a MIDI wave below kSine, leaves the oscillator's wave as it is.
    if (s.selector >= Wave::kSine && s.selector <= Wave::kNoise) {  // 0 until first pressed
      s.osc->wave = s.selector;
    }
  }
}

// Note keys, then the amplitude and frequency keys. ',' and ';', which change
// the attack in firstKeys, also start a note here.
void secondKeys(unsigned char key) {
  // Runs after selectWaves, so a note started here plays with the waveform chosen by this same
  // key.
  switch (key) {
    case 'x':
      playNote(63);
      break;
    case 'c':
      playNote(65);
      break;
    case 'v':
      playNote(66);
      break;
    case 'b':
      playNote(68);
      break;
    case 'n':
      playNote(70);
      break;
    case ',':
      playNote(71);
      break;
    case ';':
      playNote(72);
      break;
    case 'z':
      add(osc1->ampl, 0.01);
      break;
    case 's':
      add(osc1->ampl, -0.01);
      break;
    case 'e':
      add(lfo1->freq, 0.5);
      break;
    case 'd':
      add(lfo1->freq, -0.5);
      break;
    case 'r':
      add(lfo1->ampl, 0.01);
      break;
    case 'f':
      add(lfo1->ampl, -0.01);
      break;
    case 't':
      add(lfo2->freq, 0.1);
      break;
    case 'g':
      add(lfo2->freq, -0.1);
      break;
    case 'y':
      add(lfo2->ampl, 0.01);
      break;
    case 'h':
      add(lfo2->ampl, -0.01);
      break;
    case 'u':
      add(lfo3->freq, 1.0);
      break;
    case 'j':
      add(lfo3->freq, -1.0);
      break;
    case 'i':
      add(lfo3->ampl, 0.01);
      break;
    case 'k':
      add(lfo3->ampl, -0.01);
      break;
    case 'o':
      add(lfo4->freq, 1.0);
      break;
    case 'l':
      add(lfo4->freq, -1.0);
      break;
    case 'p':
      add(lfo4->ampl, 0.01);
      break;
    case 'm':
      add(lfo4->ampl, -0.01);
      break;
    default:
      break;
  }
}

// A value not above 0.0001, NaN included, becomes exactly 0.
void clamp(Relaxed<float>& field) {
  if (!(static_cast<double>(field) > 0.0001)) {
    field = 0.0f;
  }
}

void clampAll() {
  Oscillator* const oscillators[] = {osc1, lfo1, lfo2, lfo3, lfo4};
  for (Oscillator* o : oscillators) {
    clamp(o->ampl);
  }
  for (Oscillator* o : oscillators) {
    clamp(o->freq);
  }
  for (Oscillator* o : oscillators) {
    clamp(o->phase);
  }
}

// Maps a MIDI control to the field it sets; the return after the switch is reached only for a
// value outside the enum's named ones.
Relaxed<float>& controlled(Control control) {
  switch (control) {
    case Control::osc1Amplitude:
      return osc1->ampl;
    case Control::lfo1Amplitude:
      return lfo1->ampl;
    case Control::lfo2Frequency:
      return lfo2->freq;
    case Control::lfo2Amplitude:
      return lfo2->ampl;
    case Control::attack:
      return vca->attack;
    case Control::decay:
      return vca->decay;
  }
  return osc1->ampl;
}

}  // namespace

// Prints the note and OSC1's frequency, then each oscillator's status and the envelope's, and ends
// the report.
void printCommandStatus() {
  std::printf("Note [%d] -> [%f]\n", int32_t{note}, static_cast<double>(osc1->freq));
  for (const Oscillator* o : {osc1, lfo1, lfo2, lfo3, lfo4}) {
    o->printStatus();
  }
  vca->printStatus();
  consoleOutputEndReport();
}

void applyMidiCommand(const MidiCommand& command) {
  switch (command.kind) {
    case MidiCommand::Kind::none:
      break;
    case MidiCommand::Kind::play:
      playNote(command.note);
      break;
    case MidiCommand::Kind::release:
      vca->noteOff();
      break;
    case MidiCommand::Kind::control:
      // The controller value goes in as a float, unscaled, and the clamps that follow turn a value
      // not above 0.0001 into 0.
      controlled(command.setting.control) = static_cast<float>(command.setting.value);
      break;
    case MidiCommand::Kind::wave:
      // Writes the selector without checking it; selectWaves, next, wraps a value above kNoise to
      // kSine.
      osc1WaveSel = command.wave;
      break;
  }
  selectWaves();
  clampAll();
}

// The order matters: a wave key takes effect before a note key starts its note, and the clamps run
// before the report shows the values.
void handleCommandKey(unsigned char key) {
  firstKeys(key);
  selectWaves();
  secondKeys(key);
  clampAll();
  printCommandStatus();
}
