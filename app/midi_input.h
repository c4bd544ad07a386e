#pragma once

#include <string>

// The program's MIDI input (midi/jack_midi_input.h) on the main thread: what
// comes in is applied to the voice as keys are (app/command_keys.h), and the
// input's notices and the status report are printed. Main thread only.

// Starts the input, from `source` (empty: every physical MIDI output port)
// on `channel` (1 to 16, or 0 for every channel). False when it could not be
// started.
bool startMidi(const std::string& source, int channel);

// Readable when something came in; -1 without MIDI.
int midiWakeFd();

// Applies all that came in, prints the notices and, when due, the status
// report.
void takeMidi();

// Milliseconds until a status report held back is due; -1 when none is.
int midiWaitMs();

// While the process is stopped, the input is closed: see JackMidiInput.
void pauseMidi();
void resumeMidi();

// Closes the input, waiting at most 300 ms.
void stopMidi();
