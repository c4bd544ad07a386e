// The scope clears and shows only the rows it has drawn on. This test binary
// puts its own SDL_Flip and SDL_UpdateRects in front of SDL's: they copy what
// they are asked to show into a picture of the window kept here, so the test
// sees exactly what a window would show. Its SDL_LockSurface fails on request
// (surface_locks.h).
#include "scope/drawn_rows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "scope/draw_scope.h"
#include "support/fresh_voice.h"
#include "synth/wave.h"
#include "tests/scope/scope_test_support.h"
#include "tests/scope/surface_locks.h"

namespace {

// What the window shows of the surface last flipped or updated.
std::vector<uint32_t> window;

void showRows(SDL_Surface* surface, int first, int count) {
  window.resize(static_cast<size_t>(surface->w) * surface->h, 0xDEADBEEF);
  for (int y = first; y < first + count; ++y) {
    std::memcpy(&window[static_cast<size_t>(y) * surface->w],
                static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch,
                static_cast<size_t>(surface->w) * 4);
  }
}

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* surface) {
  showRows(surface, 0, surface->h);
  return 0;
}

extern "C" void SDL_UpdateRects(SDL_Surface* surface, int count, SDL_Rect* rects) {
  for (int i = 0; i < count; ++i) {
    // Rows are shown whole: a narrower rectangle would leave pixels unshown.
    ASSERT_EQ(rects[i].x, 0);
    ASSERT_EQ(rects[i].w, surface->w);
    showRows(surface, rects[i].y, rects[i].h);
  }
}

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
    window.clear();
    // A surface may take the address of the last test's, which the record
    // would take for the one it has cleared.
    screenRows = DrawnRows{};
  }
  void TearDown() override {
    surface_locks::failLocks(false);
    screen = nullptr;
  }

  // One stream callback's picture: the clear, the pass and, while the window
  // is seen, the showing.
  void drawPass(const std::function<void()>& set, bool seen = true) {
    set();
    vca->noteOn();
    screen = surface_.get();
    screenRows.clear(screen);
    drawScope();
    if (seen) {
      screenRows.show(screen);
    }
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

TEST_F(DrawnRowsTest, EveryPassLeavesAndShowsTheWholeClearsPicture) {
  for (size_t round = 0; round < 2; ++round) {
    for (size_t i = 0; i < kPasses.size(); ++i) {
      drawPass(kPasses[i]);
      drawReference(kPasses[i]);
      const std::vector<uint32_t> drawn = picture(surface_.get());
      ASSERT_EQ(drawn, picture(reference_.get())) << "round " << round << ", pass " << i;
      ASSERT_EQ(window, drawn) << "round " << round << ", pass " << i;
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
  std::vector<uint32_t> drawn = picture(surface_.get());
  EXPECT_EQ(window, drawn);
  drawReference(kPasses[2]);
  EXPECT_NE(drawn, picture(reference_.get())) << "the failed clear cleared";

  drawPass(kPasses[3]);
  drawReference(kPasses[3]);
  drawn = picture(surface_.get());
  EXPECT_EQ(drawn, picture(reference_.get()));
  EXPECT_EQ(window, drawn);
}

// Another surface is cleared and shown whole, whatever the last one held.
TEST_F(DrawnRowsTest, ANewSurfaceIsClearedAndShownWhole) {
  drawPass(kPasses[0]);
  drawPass(kPasses[1]);
  // Made while the old one lives, so that it cannot take the same address.
  SurfacePtr other = windowSizedSurface();
  ASSERT_NE(other, nullptr);
  fill(other.get(), 0x00ABCDEF);
  surface_.swap(other);
  drawPass(kPasses[2]);
  drawReference(kPasses[2]);
  const std::vector<uint32_t> drawn = picture(surface_.get());
  EXPECT_EQ(drawn, picture(reference_.get()));
  EXPECT_EQ(window, drawn);
}

// Passes drawn while nobody sees the window are not shown; the showing after
// them shows every row they changed, not only those of the last two passes.
TEST_F(DrawnRowsTest, RowsChangedWhileUnseenAreShownWithTheNextShowing) {
  drawPass(kPasses[0]);
  drawPass(kPasses[1]);
  const std::vector<uint32_t> shown = window;
  for (size_t i = 2; i < kPasses.size(); ++i) {
    drawPass(kPasses[i], false);
  }
  EXPECT_EQ(window, shown);
  drawPass(kPasses[0]);
  drawReference(kPasses[0]);
  const std::vector<uint32_t> drawn = picture(surface_.get());
  EXPECT_EQ(drawn, picture(reference_.get()));
  EXPECT_EQ(window, drawn);
}

}  // namespace
