/*
 * Turns each decoded MIDI message into one MidiCommand for the voice. Note-ons and note-offs go
 * through held_, which decides whether a release hands the voice back to an earlier note or closes
 * the gate.
 */
#include "midi/midi_interpreter.h"

namespace {

MidiCommand play(uint8_t midiNote) {
  // With the offset of 11, MIDI note 60 becomes the synth's note 49.
  return {.kind = MidiCommand::Kind::play, .note = midiNote - kMidiNoteOffset};
}

}  // namespace

MidiCommand MidiInterpreter::take(const MidiMessage& message) {
  switch (message.kind) {
    case MidiMessage::Kind::noteOn:
      // Pressed before playing, so that a later note-off can find it among the held notes.
      held_.press(message.number);
      return play(message.number);
    case MidiMessage::Kind::noteOff:
      switch (held_.release(message.number)) {
        case HeldNotes::Release::handBack:
          // The released note was the one sounding, so the voice goes back to the note now on top
          // of the held ones.
          return play(*held_.top());
        case HeldNotes::Release::last:
          return {.kind = MidiCommand::Kind::release};
        case HeldNotes::Release::unchanged:
          return {};
      }
      return {};
    case MidiMessage::Kind::control:
      // Besides closing the gate, these forget every held note.
      if (message.number == kAllSoundOff || message.number == kAllNotesOff) {
        held_.clear();
        return {.kind = MidiCommand::Kind::release};
      }
      if (const auto setting = controlSetting(message.number, message.value)) {
        return {.kind = MidiCommand::Kind::control, .setting = *setting};
      }
      return {};
    case MidiMessage::Kind::program:
      return {.kind = MidiCommand::Kind::wave, .wave = programWave(message.number)};
  }
  return {};
}
