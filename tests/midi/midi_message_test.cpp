/*
 * Checks decodeMidiMessage against a table of byte strings. Each row gives a channel filter and
 * the expected message, or none. Each row runs as one parameterized case named by its name field.
 * The test compares whether a message is present, then its kind, channel, number and value.
 */
#include "midi/midi_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/row_name.h"

namespace {

using Kind = MidiMessage::Kind;

// channel is the filter passed to the decoder: kEveryChannel or a 1-based number. Status 0x91
// carries channel 1, so filter 2 accepts it and filter 1 rejects it. A message of nullopt means
// the bytes must be rejected.
struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int channel;
  std::optional<MidiMessage> message;
};

// Makes gtest print only the row's name rather than its fields.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// The expected channel is the status byte's low nibble, 0 to 15: 0x93 gives 3, and 0xcf gives 15,
// which filter 16 accepts. A program change expects value 0.
const DecodeCase kCases[] = {
    {"NoteOn", {0x93, 60, 100}, kEveryChannel, MidiMessage{Kind::noteOn, 3, 60, 100}},
    {"NoteOnOfVelocity0IsANoteOff",
     {0x90, 60, 0},
     kEveryChannel,
     MidiMessage{Kind::noteOff, 0, 60, 0}},
    {"NoteOff", {0x8f, 127, 64}, kEveryChannel, MidiMessage{Kind::noteOff, 15, 127, 64}},
    {"Controller", {0xb0, 1, 127}, kEveryChannel, MidiMessage{Kind::control, 0, 1, 127}},
    {"ProgramChange", {0xc5, 4}, kEveryChannel, MidiMessage{Kind::program, 5, 4, 0}},
    {"OnItsChannel", {0x91, 60, 1}, 2, MidiMessage{Kind::noteOn, 1, 60, 1}},
    {"OnAnotherChannel", {0x91, 60, 1}, 1, std::nullopt},
    {"Channel16", {0xcf, 0}, 16, MidiMessage{Kind::program, 15, 0, 0}},
    {"PitchBend", {0xe0, 0, 64}, kEveryChannel, std::nullopt},
    {"PolyphonicAftertouch", {0xa0, 60, 64}, kEveryChannel, std::nullopt},
    {"ChannelPressure", {0xd0, 64}, kEveryChannel, std::nullopt},
    {"Clock", {0xf8}, kEveryChannel, std::nullopt},
    {"SystemExclusive", {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7}, kEveryChannel, std::nullopt},
    {"Empty", {}, kEveryChannel, std::nullopt},
    {"ANoteOnCutShort", {0x90, 60}, kEveryChannel, std::nullopt},
    {"ANoteOnTooLong", {0x90, 60, 1, 2}, kEveryChannel, std::nullopt},
    {"AProgramChangeTooLong", {0xc0, 1, 2}, kEveryChannel, std::nullopt},
    {"AStatusByteWhereDataShouldBe", {0x90, 0x90, 1}, kEveryChannel, std::nullopt},
    {"AVelocityAbove127", {0x90, 60, 0x80}, kEveryChannel, std::nullopt},
    {"AProgramAbove127", {0xc0, 0x80}, kEveryChannel, std::nullopt},
    {"RunningStatusWithoutItsStatus", {60, 100, 0}, kEveryChannel, std::nullopt},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheMessageTheSynthActsOn) {
  const DecodeCase& c = GetParam();
  const std::optional<MidiMessage> message = decodeMidiMessage(c.bytes, c.channel);
  // The assertion stops the case when presence differs, so c.message is dereferenced only when
  // both sides hold a value.
  ASSERT_EQ(message.has_value(), c.message.has_value());
  if (message) {
    EXPECT_EQ(message->kind, c.message->kind);
    EXPECT_EQ(message->channel, c.message->channel);
    EXPECT_EQ(message->number, c.message->number);
    EXPECT_EQ(message->value, c.message->value);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTest, testing::ValuesIn(kCases), RowName());

}  // namespace
