#pragma once

#include <cstdint>
#include <optional>
#include <span>

// One MIDI message the synth acts on: a note starting or ending, a controller
// moved, a program chosen. Everything else (pitch bend, aftertouch, system
// messages, clock) is left out where the events come in.
struct MidiMessage {
  enum class Kind : uint8_t { noteOn, noteOff, control, program };
  Kind kind;
  uint8_t channel;  // 0 to 15: channels 1 to 16
  uint8_t number;   // the note, the controller or the program
  uint8_t value;    // the velocity or the controller's value; 0 for a program
};

// Every channel, for decodeMidiMessage's `channel`.
constexpr int kEveryChannel = 0;

// The message in the bytes of one complete event (JACK hands over whole
// messages, with their status byte), when it is one the synth acts on and is
// on `channel` (1 to 16, or kEveryChannel). A note-on of velocity 0 is a
// note-off. Bytes of any other length or with a data byte of 128 or above
// give nothing.
std::optional<MidiMessage> decodeMidiMessage(std::span<const uint8_t> bytes, int channel);
