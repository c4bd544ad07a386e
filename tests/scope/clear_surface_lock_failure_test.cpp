#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scope/draw_scope.h"
#include "support/fresh_voice.h"
#include "tests/scope/scope_test_support.h"
#include "tests/scope/surface_locks.h"

namespace {

using namespace scope_test;

class LockFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    freshVoice();
    surface_ = windowSizedSurface();
    ASSERT_NE(surface_, nullptr);
    screen = surface_.get();
    surface_locks::failLocks(false);
    surface_locks::forget();
  }
  void TearDown() override {
    surface_locks::failLocks(false);
    screen = nullptr;
  }

  SurfacePtr surface_;
};

TEST_F(LockFailureTest, AClearLeavesTheSurfaceUnlocked) {
  fill(surface_.get(), 0x00123456);
  clearSurface(surface_.get());
  EXPECT_EQ(surface_locks::held(surface_.get()), 0);
  EXPECT_EQ(pixelAt(surface_.get(), 5, 5), kBlack);
}

// The surface is held locked by someone else while the clear fails to lock
// it: the clear leaves the picture, and that lock, as they were.
TEST_F(LockFailureTest, AFailedLockClearsNothingAndUnlocksNothing) {
  fill(surface_.get(), 0x00123456);
  ASSERT_EQ(SDL_LockSurface(surface_.get()), 0);
  surface_locks::failLocks(true);
  clearSurface(surface_.get());
  EXPECT_EQ(surface_locks::held(surface_.get()), 1);
  for (const uint32_t word : picture(surface_.get())) {
    ASSERT_EQ(word, 0x00123456u);
  }
}

// The previous picture stays and the new points are drawn over it.
TEST_F(LockFailureTest, TheNewPointsAreDrawnOverThePreviousPicture) {
  fill(surface_.get(), 0x00123456);
  surface_locks::failLocks(true);
  clearSurface(screen);
  drawScope();

  const SurfacePtr fresh = windowSizedSurface();
  freshVoice();
  screen = fresh.get();
  surface_locks::failLocks(false);
  clearSurface(screen);
  drawScope();

  const std::vector<uint32_t> over = picture(surface_.get());
  const std::vector<uint32_t> alone = picture(fresh.get());
  for (size_t i = 0; i < over.size(); ++i) {
    ASSERT_EQ(over[i], alone[i] == kBlack ? 0x00123456u : alone[i]) << "pixel " << i;
  }
}

}  // namespace
