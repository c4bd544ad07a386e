#pragma once

// Applies one console key byte: changes the note, the oscillators' amplitudes,
// frequencies and waveforms or the envelope's lengths, or starts a note; then
// clamps every amplitude, frequency and phase to 0 or above 0.0001 and prints
// the seven-line status report. Every byte prints the report, commands or not.
void handleCommandKey(unsigned char key);

struct MidiCommand;

// Applies what one MIDI message asks, as the keys apply theirs: a note played
// as a note key plays it, the gate closed as releasing a window key closes it,
// a controller's value or OSC1's waveform set; then the keys' wave selection
// and clamps. Prints nothing: the caller paces the status report.
void applyMidiCommand(const MidiCommand& command);

// The seven-line status report every key prints.
void printCommandStatus();
