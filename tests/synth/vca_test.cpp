#include "synth/vca.h"

#include <gtest/gtest.h>

#include <string>

#include "support/one_tick.h"
#include "support/row_name.h"

namespace {

void tickTimes(Vca& vca, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    tickOnce(vca);
  }
}

TEST(VcaTest, ClosedEnvelopeStaysSilentWhileTimeAdvances) {
  Vca vca;
  EXPECT_EQ(int32_t{vca.gate}, 0);
  tickTimes(vca, 3);
  EXPECT_EQ(float{vca.level}, 0.0f);
  EXPECT_EQ(int32_t{vca.gate}, 0);
  EXPECT_EQ(float{vca.time}, static_cast<float>(double{static_cast<float>(0.1)} + 0.05));
}

TEST(VcaTest, DefaultNoteRisesThenFalls) {
  Vca vca;
  vca.noteOn();
  EXPECT_EQ(int32_t{vca.gate}, 1);
  EXPECT_EQ(float{vca.time}, 0.0f);
  EXPECT_EQ(float{vca.level}, 0.0f);

  tickOnce(vca);
  EXPECT_EQ(float{vca.time}, 0.05f);
  EXPECT_EQ(float{vca.level}, 0.0005f);

  tickTimes(vca, 1999);  // tick 2000: the decay begins
  EXPECT_EQ(float{vca.time}, 100.0015f);
  EXPECT_EQ(float{vca.level}, 0.99999934f);
}

// A note from noteOn until its gate closes: the first level, and the tick at
// which the note runs out, which is the first whose time reaches
// attack + decay.
struct NoteCase {
  const char* name;
  float attack;
  float decay;
  float firstLevel;
  int closingTick;    // 0: not given exactly
  float closingTime;  // 0: not given exactly
  float lastLevel;    // the level of the last tick before is above it
};

class VcaNoteTest : public testing::TestWithParam<NoteCase> {};

TEST_P(VcaNoteTest, RunsOutAtTheFirstTickReachingItsEnd) {
  const NoteCase& c = GetParam();
  Vca vca;
  vca.attack = c.attack;
  vca.decay = c.decay;
  vca.noteOn();
  tickOnce(vca);
  EXPECT_EQ(float{vca.level}, c.firstLevel);
  const auto end = static_cast<float>(double{c.attack} + c.decay);
  int tick = 1;
  float timeBefore = 0.0f;
  float levelBefore = 0.0f;
  while (vca.gate == 1 && tick < 100000) {
    ASSERT_GT(float{vca.level}, 0.0f) << "tick " << tick;
    timeBefore = vca.time;
    levelBefore = vca.level;
    tickOnce(vca);
    ++tick;
  }
  EXPECT_EQ(int32_t{vca.gate}, 0);
  EXPECT_EQ(float{vca.level}, 0.0f);
  EXPECT_GE(float{vca.time}, end);
  if (tick > 1) {
    EXPECT_LT(timeBefore, end);
    EXPECT_GT(levelBefore, c.lastLevel);
  }
  if (c.closingTick != 0) {
    EXPECT_EQ(tick, c.closingTick);
  }
  if (c.closingTime != 0.0f) {
    EXPECT_EQ(float{vca.time}, c.closingTime);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, VcaNoteTest,
    testing::Values(
        // Tick 49975 and not 50000: time is accumulated in float.
        NoteCase{"DefaultLengthsRunOutAtTick49975", 100.0f, 2400.0f, 0.0005f, 49975, 2500.0134f,
                 0.0f},
        NoteCase{"NoAttackStartsAtThePeak", 0.0f, 2400.0f, 0.99997914f, 0, 0.0f, 0.0f},
        NoteCase{"NegativeAttackRunsOutAt2300", -100.0f, 2400.0f, 0.9583125f, 0, 0.0f, 0.0f},
        NoteCase{"NegativeDecayRunsOutAtOnce", 100.0f, -100.0f, 0.0f, 1, 0.0f, 0.0f},
        NoteCase{"NoDecayRunsOutAtThePeak", 100.0f, 0.0f, 0.0005f, 2000, 0.0f, 0.999f}),
    RowName());

// A note started or stopped part way: what the envelope holds at once, and
// after the next tick.
struct EventCase {
  const char* name;
  int ticksBefore;
  bool noteOn;        // else noteOff
  float levelAtOnce;  // -1: the level it had
  float levelAfterTick;
  bool restarts;  // time starts again from 0, else it goes on
};

class VcaEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(VcaEventTest, TakesEffectAtOnceAndAtTheNextTick) {
  const EventCase& c = GetParam();
  Vca vca;
  vca.noteOn();
  tickTimes(vca, c.ticksBefore);
  const float level = vca.level;
  const float time = vca.time;
  if (c.noteOn) {
    vca.noteOn();
  } else {
    vca.noteOff();
  }
  EXPECT_EQ(int32_t{vca.gate}, c.noteOn ? 1 : 0);
  EXPECT_EQ(float{vca.level}, c.levelAtOnce < 0.0f ? level : c.levelAtOnce);
  EXPECT_EQ(float{vca.time}, c.restarts ? 0.0f : time);
  tickOnce(vca);
  EXPECT_EQ(int32_t{vca.gate}, c.noteOn ? 1 : 0);
  EXPECT_EQ(float{vca.level}, c.levelAfterTick);
  EXPECT_EQ(float{vca.time}, c.restarts ? 0.05f : static_cast<float>(double{time} + 0.05));
}

INSTANTIATE_TEST_SUITE_P(Events, VcaEventTest,
                         testing::Values(EventCase{"NoteOffInTheAttackSilencesTheNextTick", 100,
                                                   false, -1.0f, 0.0f, false},
                                         EventCase{"NoteOnInTheDecayRestartsAtTimeZero", 10000,
                                                   true, 0.0f, 0.0005f, true},
                                         EventCase{"NoteOnAfterRunningOutRestartsAtTimeZero", 60000,
                                                   true, 0.0f, 0.0005f, true}),
                         RowName());

TEST(VcaTest, PrintStatusOfANewEnvelope) {
  Vca vca;
  testing::internal::CaptureStdout();
  vca.printStatus();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "VCA [100.000000][2400.000000] \n");
}

}  // namespace
