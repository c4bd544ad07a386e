#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "scope/draw_scope.h"
#include "support/reference_voice.h"
#include "support/row_name.h"
#include "tests/scope/scope_fixture.h"

namespace {

using namespace scope_test;

// What a pass leaves of the voice, whatever it draws: every running position
// as it was, osc1's frequency as it was (the note is not looked at), and the
// envelope moved on by 12802 ticks, not put back. Each row sets a voice; the
// envelope is compared with the plain one ticked 12802 times.
struct StateCase {
  const char* name;
  std::function<void()> set;
  float attack;
  float decay;
  bool noteOn;
};

class DrawScopeStateTest : public ScopeTest, public testing::WithParamInterface<StateCase> {};

TEST_P(DrawScopeStateTest, PutsThePositionsBackAndMovesTheEnvelopeOn) {
  const StateCase& c = GetParam();
  const float freqs[] = {440.0f, 3.0f, 7.5f, 0.25f, 12.0f};
  const float positions[] = {3.25f, 0.5f, 9.75f, 0.125f, 6.0f};
  Oscillator* const all[] = {osc1, lfo1, lfo2, lfo3, lfo4};
  for (int i = 0; i < 5; ++i) {
    all[i]->freq = freqs[i];
    all[i]->pos = positions[i];
  }
  reference::Env envelope;
  vca->attack = envelope.attack = c.attack;
  vca->decay = envelope.decay = c.decay;
  if (c.noteOn) {
    vca->noteOn();
    envelope.noteOn();
  }
  c.set();
  const float osc1Freq = osc1->freq;

  drawScope();
  for (int i = 0; i < kStepsPerPass; ++i) {
    envelope.tick();
  }

  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(float{all[i]->pos}, positions[i]) << "oscillator " << i;
  }
  EXPECT_EQ(float{osc1->freq}, osc1Freq);
  EXPECT_EQ(float{vca->level}, envelope.level);
  EXPECT_EQ(int32_t{vca->gate}, envelope.gate);
  EXPECT_EQ(float{vca->time}, envelope.time);
  EXPECT_NEAR(float{vca->time}, 640.0f, 0.1f);  // 12802 ticks of 0.05, summed in float
}

INSTANTIATE_TEST_SUITE_P(
    Voices, DrawScopeStateTest,
    testing::Values(StateCase{"closed", [] {}, 100.0f, 2400.0f, false},
                    StateCase{"default_note_still_sounding", [] {}, 100.0f, 2400.0f, true},
                    StateCase{"note_ends_in_the_pass", [] {}, 10.0f, 100.0f, true},
                    StateCase{"long_attack", [] {}, 5000.0f, 2400.0f, true},
                    StateCase{"another_note", [] { note = 70; }, 100.0f, 2400.0f, true},
                    StateCase{"no_screen", [] { screen = nullptr; }, 100.0f, 2400.0f, true}),
    RowName());

}  // namespace
