/*
 * Tests handleCommandKey against the shared voice state. SetUp resets the voice with freshVoice
 * and zeroes the five wave selectors. Each test then presses keys through a helper that captures
 * what the handler prints to standard output, and reads the globals back. Parameterised suites
 * cover the keys that step a float field, the note keys that restart the envelope and the wave
 * selector keys. Plain tests cover note stepping with wraparound, repeated presses, clamping and
 * bytes that carry no command.
 */
#include "app/command_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "support/fresh_voice.h"
#include "support/one_tick.h"
#include "support/row_name.h"

namespace {

// One LFO's line of the status report after freshVoice, with frequency 0 and amplitude and phase 1
// in both the plain and the A-prefixed columns; the full report repeats it once for each of the
// four LFOs.
const char kFreshLfo[] =
    "Freq [0.000] Ampl [1.000] Phase [1.000] - AFreq [0.000] AAmpl [1.000] APhase [1.000]  \n";

class CommandKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    freshVoice();
    // The selectors are globals that outlive a test, so they are zeroed here; from 0, the first
    // press of a wave key selects wave 1, as WaveKeyTest expects.
    osc1WaveSel = lfo1WaveSel = lfo2WaveSel = lfo3WaveSel = lfo4WaveSel = 0;
  }

  // The key's status report.
  std::string press(unsigned char key) {
    // Capture must start before the handler runs, so that the report comes back as the returned
    // string rather than going to the terminal.
    testing::internal::CaptureStdout();
    handleCommandKey(key);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(CommandKeysTest, MinusReportsTheFreshState) {
  // In the fresh state note 58 maps to 440 Hz, and the VCA line's first value is the attack of 100
  // that NoteKeyTest also starts from.
  EXPECT_EQ(press('-'),
            std::string("Note [58] -> [440.000000]\n") +
                "Freq [440.000] Ampl [1.000] Phase [1.000] - AFreq [440.000] AAmpl [1.000] "
                "APhase [1.000]  \n" +
                kFreshLfo + kFreshLfo + kFreshLfo + kFreshLfo + "VCA [100.000000][2400.000000] \n");
}

// The keys that step a float field, from a start where no clamp interferes.
struct StepCase {
  const char* name;
  char key;
  // A function rather than a stored reference, so it is evaluated inside the test after SetUp and
  // reaches whatever object the globals point at then.
  std::function<Relaxed<float>&()> field;
  // Signed amount the key adds, applied in double before rounding to float, for example 0.5f plus
  // 0.01.
  double step;
};

class StepKeyTest : public CommandKeysTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StepKeyTest, StepsItsFieldInDoubleAndStoresAFloat) {
  const StepCase& c = GetParam();
  // Frequency 5 and amplitude 0.5 keep every decrement of up to 1.0 above zero, where the clamp
  // shown in ClampsEveryAmplitudeFrequencyAndPhase would otherwise change the result.
  for (Oscillator* o : {osc1, lfo1, lfo2, lfo3, lfo4}) {
    o->freq = 5.0f;
    o->ampl = 0.5f;
  }
  const float before = c.field();
  const std::string report = press(c.key);
  // The expected value is the double sum rounded once to float; adding a float step instead may
  // land one float away.
  EXPECT_EQ(float{c.field()}, static_cast<float>(double{before} + c.step)) << c.key;
  EXPECT_EQ(int32_t{vca->gate}, 0) << "no note started by " << c.key;
  EXPECT_EQ(int32_t{note}, 58);
  // Seven lines: the note, the oscillator, four LFOs and the VCA.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StepKeyTest,
    testing::Values(
        StepCase{"ColonLengthensTheDecayBy100", ':', []() -> Relaxed<float>& { return vca->decay; },
                 100.0},
        StepCase{"EqualsShortensTheDecayBy100", '=', []() -> Relaxed<float>& { return vca->decay; },
                 -100.0},
        StepCase{"ZRaisesTheOscillatorAmplitude", 'z',
                 []() -> Relaxed<float>& { return osc1->ampl; }, 0.01},
        StepCase{"SLowersTheOscillatorAmplitude", 's',
                 []() -> Relaxed<float>& { return osc1->ampl; }, -0.01},
        StepCase{"ERaisesLfo1Frequency", 'e', []() -> Relaxed<float>& { return lfo1->freq; }, 0.5},
        StepCase{"DLowersLfo1Frequency", 'd', []() -> Relaxed<float>& { return lfo1->freq; }, -0.5},
        StepCase{"RRaisesLfo1Amplitude", 'r', []() -> Relaxed<float>& { return lfo1->ampl; }, 0.01},
        StepCase{"FLowersLfo1Amplitude", 'f', []() -> Relaxed<float>& { return lfo1->ampl; },
                 -0.01},
        StepCase{"TRaisesLfo2Frequency", 't', []() -> Relaxed<float>& { return lfo2->freq; }, 0.1},
        StepCase{"GLowersLfo2Frequency", 'g', []() -> Relaxed<float>& { return lfo2->freq; }, -0.1},
        StepCase{"YRaisesLfo2Amplitude", 'y', []() -> Relaxed<float>& { return lfo2->ampl; }, 0.01},
        StepCase{"HLowersLfo2Amplitude", 'h', []() -> Relaxed<float>& { return lfo2->ampl; },
                 -0.01},
        StepCase{"URaisesLfo3Frequency", 'u', []() -> Relaxed<float>& { return lfo3->freq; }, 1.0},
        StepCase{"JLowersLfo3Frequency", 'j', []() -> Relaxed<float>& { return lfo3->freq; }, -1.0},
        StepCase{"IRaisesLfo3Amplitude", 'i', []() -> Relaxed<float>& { return lfo3->ampl; }, 0.01},
        StepCase{"KLowersLfo3Amplitude", 'k', []() -> Relaxed<float>& { return lfo3->ampl; },
                 -0.01},
        StepCase{"ORaisesLfo4Frequency", 'o', []() -> Relaxed<float>& { return lfo4->freq; }, 1.0},
        StepCase{"LLowersLfo4Frequency", 'l', []() -> Relaxed<float>& { return lfo4->freq; }, -1.0},
        StepCase{"PRaisesLfo4Amplitude", 'p', []() -> Relaxed<float>& { return lfo4->ampl; }, 0.01},
        StepCase{"MLowersLfo4Amplitude", 'm', []() -> Relaxed<float>& { return lfo4->ampl; },
                 -0.01}),
    RowName());

struct NoteCase {
  const char* name;
  char key;
  int32_t note;
  float attackStep;  // ',' and ';' also change the attack
};

class NoteKeyTest : public CommandKeysTest, public testing::WithParamInterface<NoteCase> {};

TEST_P(NoteKeyTest, SetsTheNoteAndRestartsTheEnvelope) {
  const NoteCase& c = GetParam();
  // The envelope is started and run for 3000 ticks first, so the zero time and level checked after
  // the press show a restart rather than an untouched envelope.
  vca->noteOn();
  for (int i = 0; i < 3000; ++i) {
    tickOnce(*vca);
  }
  press(c.key);
  EXPECT_EQ(int32_t{note}, c.note);
  EXPECT_EQ(int32_t{vca->gate}, 1);
  EXPECT_EQ(float{vca->time}, 0.0f);
  EXPECT_EQ(float{vca->level}, 0.0f);
  // The attack starts at 100, so ',' leaves 200 and ';' leaves 0.
  EXPECT_EQ(float{vca->attack}, 100.0f + c.attackStep);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NoteKeyTest,
    testing::Values(NoteCase{"XPlaysNote63", 'x', 63, 0}, NoteCase{"CPlaysNote65", 'c', 65, 0},
                    NoteCase{"VPlaysNote66", 'v', 66, 0}, NoteCase{"BPlaysNote68", 'b', 68, 0},
                    NoteCase{"NPlaysNote70", 'n', 70, 0},
                    NoteCase{"CommaPlaysNote71WithALongerAttack", ',', 71, 100},
                    NoteCase{"SemicolonPlaysNote72WithAShorterAttack", ';', 72, -100}),
    RowName());

TEST_F(CommandKeysTest, NoteUpAndDownDoNotRestartTheEnvelope) {
  press('a');
  EXPECT_EQ(int32_t{note}, 59);
  press('q');
  press('q');
  EXPECT_EQ(int32_t{note}, 57);
  EXPECT_EQ(int32_t{vca->gate}, 0);
  // No bound is applied, so from INT_MAX one more 'a' wraps the note to INT_MIN.
  note = std::numeric_limits<int32_t>::max();
  press('a');  // no bound, and no overflow either
  EXPECT_EQ(int32_t{note}, std::numeric_limits<int32_t>::min());
}

// Effects accumulate: two ',' presses take the attack from 100 to 300, then ';' brings it back to
// 200, each press also setting its note.
TEST_F(CommandKeysTest, CommaAndSemicolonActTwice) {
  press(',');
  press(',');
  EXPECT_EQ(float{vca->attack}, 300.0f);
  EXPECT_EQ(int32_t{note}, 71);
  press(';');
  EXPECT_EQ(float{vca->attack}, 200.0f);
  EXPECT_EQ(int32_t{note}, 72);
}

struct SelectorCase {
  const char* name;
  char key;
  // Points at the global selector that the key advances.
  int32_t* selector;
  std::function<Oscillator*()> osc;
};

class WaveKeyTest : public CommandKeysTest, public testing::WithParamInterface<SelectorCase> {};

TEST_P(WaveKeyTest, SelectsWavesOneToFiveThenWraps) {
  const SelectorCase& c = GetParam();
  // The selector runs 1 to 5, then wraps back to 1.
  for (int32_t expected : {1, 2, 3, 4, 5, 1, 2}) {
    press(c.key);
    EXPECT_EQ(*c.selector, expected) << c.key;
    EXPECT_EQ(int32_t{c.osc()->wave}, expected) << c.key;
  }
  // The other oscillators keep their wave.
  for (Oscillator* o : {osc1, lfo1, lfo2, lfo3, lfo4}) {
    if (o != c.osc()) {
      // freshVoice leaves every wave at 1.
      EXPECT_EQ(int32_t{o->wave}, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WaveKeyTest,
    testing::Values(SelectorCase{"PlusForTheOscillator", '+', &osc1WaveSel, [] { return osc1; }},
                    SelectorCase{"SevenForLfo1", '7', &lfo1WaveSel, [] { return lfo1; }},
                    SelectorCase{"EightForLfo2", '8', &lfo2WaveSel, [] { return lfo2; }},
                    SelectorCase{"NineForLfo3", '9', &lfo3WaveSel, [] { return lfo3; }},
                    SelectorCase{"FourForLfo4", '4', &lfo4WaveSel, [] { return lfo4; }}),
    RowName());

TEST_F(CommandKeysTest, ASelectorSetOnceKeepsItsWaveAgainstOtherChanges) {
  press('+');
  press('+');
  osc1->wave = 4;  // only a selector changes the wave; the next key puts it back
  // '-' changes nothing else, so the 2 read afterwards can only come from the selector being
  // written into the wave again.
  press('-');
  EXPECT_EQ(int32_t{osc1->wave}, 2);
}

// lfo1's amplitude starts at 1, so a hundred steps of -0.01 must end on 0.0f exactly, with no
// rounding residue either side; each of the first 99 must stay clearly above zero.
TEST_F(CommandKeysTest, HundredPressesOfFEndAtExactlyZero) {
  for (int i = 0; i < 99; ++i) {
    press('f');
    ASSERT_GT(float{lfo1->ampl}, 0.0001f) << i;
  }
  press('f');
  EXPECT_EQ(float{lfo1->ampl}, 0.0f);
}

TEST_F(CommandKeysTest, ClampsEveryAmplitudeFrequencyAndPhase) {
  press('d');  // lfo1's frequency 0 - 0.5 is clamped back to 0
  EXPECT_EQ(float{lfo1->freq}, 0.0f);
  osc1->phase = 0.0001f;
  lfo2->ampl = -3.0f;
  lfo3->freq = std::numeric_limits<float>::quiet_NaN();
  lfo4->phase = 0.00011f;
  vca->attack = -500.0f;  // the envelope's lengths are not clamped
  // 'w' has no command of its own (it is among the bytes tested last), so this press only applies
  // the clamps that every key runs.
  press('w');
  EXPECT_EQ(float{osc1->phase}, 0.0f);
  EXPECT_EQ(float{lfo2->ampl}, 0.0f);
  // A NaN frequency is clamped to 0.
  EXPECT_EQ(float{lfo3->freq}, 0.0f);
  // A phase of 0.0001 dropped to 0 while 0.00011 is kept, so the cut-off lies between the two.
  EXPECT_EQ(float{lfo4->phase}, 0.00011f);
  EXPECT_EQ(float{vca->attack}, -500.0f);
}

TEST_F(CommandKeysTest, BytesThatAreNoCommandChangeNothingAndStillReport) {
  // The fresh report is the reference; every byte below, including '-' itself, digits that select
  // no wave, ESC, NUL, DEL and high bytes, must print it unchanged.
  const std::string fresh = press('-');
  for (int byte : {int{'-'}, int{'w'}, int{'.'}, int{'A'}, int{'Z'}, int{'0'}, int{'1'}, int{'5'},
                   27, 0, 0x7f, 0x80, 0xff}) {
    EXPECT_EQ(press(static_cast<unsigned char>(byte)), fresh) << byte;
  }
  EXPECT_EQ(int32_t{vca->gate}, 0);
}

}  // namespace
