// The scope clears only the rows it has drawn on.
#include "scope/drawn_rows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "scope/draw_scope.h"
#include "support/fresh_voice.h"
#include "synth/wave.h"
#include "tests/scope/scope_test_support.h"
#include "tests/scope/surface_locks.h"

namespace {

using namespace scope_test;

// Voices whose traces lie on different rows from one pass to the next. Each
// starts its note afresh, so a pass can be drawn twice alike.
const std::vector<std::function<void()>> kPasses = {
    [] {},
    [] {
      osc1->wave = Wave::kRamp;
      osc1->freq = 3.0f;
    },
    [] {
      activateAllLfos();
      lfo2->ampl = 0.9f;
    },
    [] { osc1->ampl = -0.4f; },
    [] {
      osc1->wave = Wave::kSquare;
      lfo1->freq = 0.0f;
      vca->attack = 10.0f;
    },
    [] {
      osc1->wave = Wave::kRampLessHalf;
      osc1->freq = 2000.0f;
    },
    [] { osc1->ampl = 0.0f; },
};

class DrawnRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    freshVoice();
    surface_ = windowSizedSurface();
    reference_ = windowSizedSurface();
    ASSERT_NE(surface_, nullptr);
    ASSERT_NE(reference_, nullptr);
    fill(surface_.get(), 0x00123456);  // what the window held before
    surface_locks::failLocks(false);
    // A surface may take the address of the last test's, which the record
    // would take for the one it has cleared.
    screenRows = DrawnRows{};
  }
  void TearDown() override {
    surface_locks::failLocks(false);
    screen = nullptr;
  }

  // One stream callback's picture: the clear and the pass.
  void drawPass(const std::function<void()>& set) {
    set();
    vca->noteOn();
    screen = surface_.get();
    screenRows.clear(screen);
    drawScope();
  }

  // The same pass drawn over a whole clear, leaving the rows' record alone.
  void drawReference(const std::function<void()>& set) {
    const DrawnRows kept = screenRows;
    set();
    vca->noteOn();
    screen = reference_.get();
    clearSurface(screen);
    drawScope();
    screenRows = kept;
  }

  SurfacePtr surface_;
  SurfacePtr reference_;
};

TEST_F(DrawnRowsTest, EveryPassLeavesTheWholeClearsPicture) {
  for (size_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < kPasses.size(); ++i) {
      drawPass(kPasses[i]);
      drawReference(kPasses[i]);
      ASSERT_EQ(picture(surface_.get()), picture(reference_.get()))
          << "round " << round << ", pass " << i;
    }
  }
}

// A clear that cannot lock the surface leaves the old points under the new
// ones; the next clear still clears them all.
TEST_F(DrawnRowsTest, RowsLeftByAFailedClearAreClearedByTheNextOne) {
  drawPass(kPasses[1]);
  surface_locks::failLocks(true);
  drawPass(kPasses[2]);
  surface_locks::failLocks(false);
  drawReference(kPasses[2]);
  EXPECT_NE(picture(surface_.get()), picture(reference_.get())) << "the failed clear cleared";

  drawPass(kPasses[3]);
  drawReference(kPasses[3]);
  EXPECT_EQ(picture(surface_.get()), picture(reference_.get()));
}

// Another surface is cleared whole, whatever the last one held.
TEST_F(DrawnRowsTest, ANewSurfaceIsClearedWhole) {
  drawPass(kPasses[0]);
  drawPass(kPasses[1]);
  // Made while the old one lives, so that it cannot take the same address.
  SurfacePtr other = windowSizedSurface();
  ASSERT_NE(other, nullptr);
  fill(other.get(), 0x00ABCDEF);
  surface_.swap(other);
  drawPass(kPasses[2]);
  drawReference(kPasses[2]);
  EXPECT_EQ(picture(surface_.get()), picture(reference_.get()));
}

}  // namespace
