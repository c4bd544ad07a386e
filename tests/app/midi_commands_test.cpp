// MIDI as the program plays it, on a fake event source: each row's events go
// the way JACK's process callback sends them (decoded for the input's
// channel, through the lock-free ring) and the way the main thread takes them
// (the held notes, the controller table, then applied to the voice as keys
// are), and the voice is checked at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "midi/midi_interpreter.h"
#include "midi/midi_message.h"
#include "midi/record_ring.h"
#include "support/fresh_voice.h"
#include "support/row_name.h"
#include "synth/wave.h"

namespace {

using Event = std::vector<uint8_t>;

// What the voice holds after the events.
struct Voice {
  int32_t note = 58;
  bool gateOpen = false;
  int32_t osc1Wave = Wave::kSine;
  float osc1Ampl = 1.0f;
  float lfo2Ampl = 1.0f;
  float attack = 100.0f;
};

struct MidiCase {
  const char* name;
  std::vector<Event> events;
  Voice voice;
  int channel = kEveryChannel;
};

void PrintTo(const MidiCase& c, std::ostream* os) {
  *os << c.name;
}

// MIDI note m is the synth's note m - 11: 60 (0x3c) is 49, 64 (0x40) is 53,
// 67 (0x43) is 56, 74 (0x4a) is 63.
const MidiCase kCases[] = {
    {"ANoteOnPlaysItsNote", {{0x90, 0x4a, 0x40}}, {.note = 63, .gateOpen = true}},
    {"ANoteOnOnAnyChannelPlays", {{0x9f, 0x4a, 0x01}}, {.note = 63, .gateOpen = true}},
    {"TheLastNotePressedSounds",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0x90, 0x43, 0x40}},
     {.note = 56, .gateOpen = true}},
    {"ReleasingTheSoundingNoteHandsBackToTheOneBefore",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0x90, 0x43, 0x40}, {0x80, 0x43, 0x40}},
     {.note = 53, .gateOpen = true}},
    {"ReleasingANoteHeldBeforeChangesNothing",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0x80, 0x3c, 0x40}},
     {.note = 53, .gateOpen = true}},
    {"AHandedBackNoteHandsBackAgain",
     {{0x90, 0x3c, 0x40},
      {0x90, 0x40, 0x40},
      {0x90, 0x43, 0x40},
      {0x80, 0x43, 0x40},
      {0x80, 0x40, 0x40}},
     {.note = 49, .gateOpen = true}},
    {"PressingAHeldNoteAgainPutsItOnTop",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0x90, 0x3c, 0x40}, {0x80, 0x3c, 0x40}},
     {.note = 53, .gateOpen = true}},
    {"ReleasingTheLastNoteClosesTheGate",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0x80, 0x40, 0x40}, {0x80, 0x3c, 0x40}},
     {.note = 49, .gateOpen = false}},
    {"ANoteOnOfVelocity0IsANoteOff",
     {{0x90, 0x3c, 0x40}, {0x90, 0x3c, 0x00}},
     {.note = 49, .gateOpen = false}},
    {"ANoteOffOfANoteNeverHeldChangesNothing",
     {{0x90, 0x3c, 0x40}, {0x80, 0x4a, 0x40}},
     {.note = 49, .gateOpen = true}},
    {"AllNotesOffClosesTheGateAndForgetsTheHeldNotes",
     {{0x90, 0x3c, 0x40}, {0x90, 0x40, 0x40}, {0xb0, 123, 0}, {0x80, 0x40, 0x40}},
     {.note = 53, .gateOpen = false}},
    {"AllSoundOffClosesTheGate",
     {{0x90, 0x3c, 0x40}, {0xb3, 120, 0}},
     {.note = 49, .gateOpen = false}},
    {"AProgramChangeChoosesOsc1sWave", {{0xc0, 3}}, {.osc1Wave = Wave::kSquare}},
    {"ProgramsGoRoundTheFiveWaves", {{0xc0, 9}}, {.osc1Wave = Wave::kNoise}},
    {"TheModulationWheelSetsLfo2sAmplitude", {{0xb0, 1, 64}}, {.lfo2Ampl = 0.064f}},
    {"TheModulationWheelAtItsTopReachesItsRangesEnd", {{0xb0, 1, 127}}, {.lfo2Ampl = 0.127f}},
    {"AVolumeOf100IsTheStartAmplitude", {{0xb0, 7, 20}, {0xb0, 7, 100}}, {.osc1Ampl = 1.0f}},
    {"TheAttackControllerSetsTheAttack", {{0xb0, 73, 5}}, {.attack = 500.0f}},
    {"AControllerOutsideTheTableChangesNothing", {{0xb0, 10, 64}, {0xb0, 64, 127}}, {}},
    {"MessagesOfAnotherChannelAreLeftOut", {{0x90, 0x4a, 0x40}, {0xc0, 3}, {0xb0, 1, 64}}, {}, 2},
    {"MessagesOfTheChosenChannelPlay",
     {{0x91, 0x4a, 0x40}, {0x90, 0x4a, 0x00}},
     {.note = 63, .gateOpen = true},
     2},
    {"PitchBendAftertouchAndSystemMessagesAreLeftOut",
     {{0xe0, 0x00, 0x7f}, {0xd0, 0x40}, {0xa0, 0x3c, 0x40}, {0xf8}, {0xf0, 0x7e, 0xf7}},
     {}},
};

class MidiCommandsTest : public testing::TestWithParam<MidiCase> {
 protected:
  void SetUp() override {
    freshVoice();
    osc1WaveSel = lfo1WaveSel = lfo2WaveSel = lfo3WaveSel = lfo4WaveSel = 0;
  }
};

TEST_P(MidiCommandsTest, LeavesTheVoiceAsTheEventsAsk) {
  const MidiCase& c = GetParam();
  RecordRing<MidiMessage> ring(16);
  for (const Event& event : c.events) {
    if (const auto message = decodeMidiMessage(event, c.channel)) {
      ASSERT_TRUE(ring.push(*message));
    }
  }
  MidiInterpreter interpreter;
  while (const auto message = ring.pop()) {
    applyMidiCommand(interpreter.take(*message));
  }
  EXPECT_EQ(int32_t{note}, c.voice.note);
  EXPECT_EQ(int32_t{vca->gate} == 1, c.voice.gateOpen);
  EXPECT_EQ(int32_t{osc1->wave}, c.voice.osc1Wave);
  EXPECT_EQ(float{osc1->ampl}, c.voice.osc1Ampl);
  EXPECT_EQ(float{lfo2->ampl}, c.voice.lfo2Ampl);
  EXPECT_EQ(float{vca->attack}, c.voice.attack);
}

INSTANTIATE_TEST_SUITE_P(Events, MidiCommandsTest, testing::ValuesIn(kCases), RowName());

// A value not above 0.0001 is 0, as after a key: the modulation wheel at its
// foot leaves LFO2's amplitude at exactly 0.
TEST(MidiClampTest, TheWheelAtItsFootIsExactly0) {
  freshVoice();
  MidiInterpreter interpreter;
  applyMidiCommand(interpreter.take(*decodeMidiMessage(Event{0xb0, 1, 0}, kEveryChannel)));
  EXPECT_EQ(float{lfo2->ampl}, 0.0f);
  EXPECT_FALSE(std::signbit(float{lfo2->ampl}));
}

// A handed-back note restarts the envelope, as a note key does.
TEST(MidiClampTest, AHandedBackNoteRestartsTheEnvelope) {
  freshVoice();
  MidiInterpreter interpreter;
  for (const Event& e : {Event{0x90, 0x3c, 0x40}, Event{0x90, 0x40, 0x40}}) {
    applyMidiCommand(interpreter.take(*decodeMidiMessage(e, kEveryChannel)));
  }
  const Gate::Word before = vca->gate.load();
  applyMidiCommand(interpreter.take(*decodeMidiMessage(Event{0x80, 0x40, 0}, kEveryChannel)));
  EXPECT_EQ(Gate::noteCount(vca->gate.load()), Gate::noteCount(before) + 1);
}

}  // namespace
