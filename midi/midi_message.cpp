/*
 * Decodes the bytes of one event into a MidiMessage, after filtering by channel and checking the
 * length and data bytes.
 */
#include "midi/midi_message.h"

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;

bool isData(uint8_t byte) {
  return byte < 0x80;
}

}  // namespace

std::optional<MidiMessage> decodeMidiMessage(std::span<const uint8_t> bytes, int channel) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  // For 0x93, status is 0x90 and onChannel is 3, which is channel 4, so it passes only when
  // `channel` is 4 or kEveryChannel.
  const uint8_t status = bytes[0] & 0xF0;
  const auto onChannel = static_cast<uint8_t>(bytes[0] & 0x0F);
  if (channel != kEveryChannel && onChannel + 1 != channel) {
    return std::nullopt;
  }
  // A program change has one data byte; every other kind kept here has two.
  if (status == kProgramChange) {
    if (bytes.size() != 2 || !isData(bytes[1])) {
      return std::nullopt;
    }
    return MidiMessage{MidiMessage::Kind::program, onChannel, bytes[1], 0};
  }
  if (bytes.size() != 3 || !isData(bytes[1]) || !isData(bytes[2])) {
    return std::nullopt;
  }
  switch (status) {
    case kNoteOn:
      // A note-on with velocity 0 counts as a note-off.
      return MidiMessage{bytes[2] == 0 ? MidiMessage::Kind::noteOff : MidiMessage::Kind::noteOn,
                         onChannel, bytes[1], bytes[2]};
    case kNoteOff:
      return MidiMessage{MidiMessage::Kind::noteOff, onChannel, bytes[1], bytes[2]};
    case kControlChange:
      return MidiMessage{MidiMessage::Kind::control, onChannel, bytes[1], bytes[2]};
    // Any other three-byte status, such as pitch bend, gives nothing.
    default:
      return std::nullopt;
  }
}
