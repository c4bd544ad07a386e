#pragma once

#include <cstdint>

#include "midi/controller_table.h"
#include "midi/held_notes.h"
#include "midi/midi_message.h"

// What one MIDI message asks of the voice.
struct MidiCommand {
  enum class Kind : uint8_t {
    none,     // a message that changes nothing
    play,     // play `note` (the synth's number), restarting the envelope
    release,  // close the gate: no MIDI note is held any more
    control,  // set `setting`
    wave,     // choose OSC1's waveform `wave`
  };
  Kind kind = Kind::none;
  int32_t note = 0;
  ControlSetting setting{};
  int32_t wave = 0;
};

// MIDI note m sounds at 8.1757989 x 2^(m / 12) Hz, and the synth's note n at
// 8.1757989 x 2^((n + 11) / 12) Hz: note n is MIDI note n + 11.
constexpr int32_t kMidiNoteOffset = 11;

// Turns MIDI messages into what they ask of the voice, keeping the notes
// held: the last note pressed and still held sounds; releasing it hands the
// voice back to the one held before it, and releasing the last closes the
// gate, as do all notes off and all sound off, which forget every held note.
class MidiInterpreter {
 public:
  MidiCommand take(const MidiMessage& message);
  // Forgets every held note, changing nothing: for when note-offs may have
  // been lost (the input closed for a while).
  void forgetHeldNotes() { held_.clear(); }

 private:
  HeldNotes held_;
};
