// SDL_LockSurface of the SDL 1.2 compatibility library never fails for a
// software surface, and the library keeps a surface's lock count out of sight
// (its `locked` field stays 0). So this test binary puts its own
// SDL_LockSurface and SDL_UnlockSurface in front of SDL's: they keep the
// count that SDL keeps, lock fails on request, and both otherwise hand over
// to the library's.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "scope/draw_scope.h"
#include "support/fresh_voice.h"
#include "tests/scope/scope_test_support.h"

namespace {

bool failLocks = false;
std::map<SDL_Surface*, int> lockCount;

template <typename Function>
Function libraryFunction(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_LockSurface(SDL_Surface* surface) {
  if (failLocks) {
    return -1;
  }
  static const auto lock = libraryFunction<int (*)(SDL_Surface*)>("SDL_LockSurface");
  const int result = lock(surface);
  lockCount[surface] += result == 0 ? 1 : 0;
  return result;
}

extern "C" void SDL_UnlockSurface(SDL_Surface* surface) {
  static const auto unlock = libraryFunction<void (*)(SDL_Surface*)>("SDL_UnlockSurface");
  --lockCount[surface];
  unlock(surface);
}

namespace {

using namespace scope_test;

class LockFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    freshVoice();
    surface_ = windowSizedSurface();
    ASSERT_NE(surface_, nullptr);
    screen = surface_.get();
    failLocks = false;
    lockCount.clear();
  }
  void TearDown() override {
    failLocks = false;
    screen = nullptr;
  }

  SurfacePtr surface_;
};

TEST_F(LockFailureTest, AClearLeavesTheSurfaceUnlocked) {
  fill(surface_.get(), 0x00123456);
  clearSurface(surface_.get());
  EXPECT_EQ(lockCount[surface_.get()], 0);
  EXPECT_EQ(pixelAt(surface_.get(), 5, 5), kBlack);
}

// The surface is held locked by someone else while the clear fails to lock
// it: the clear leaves the picture, and that lock, as they were.
TEST_F(LockFailureTest, AFailedLockClearsNothingAndUnlocksNothing) {
  fill(surface_.get(), 0x00123456);
  ASSERT_EQ(SDL_LockSurface(surface_.get()), 0);
  failLocks = true;
  clearSurface(surface_.get());
  EXPECT_EQ(lockCount[surface_.get()], 1);
  for (const uint32_t word : picture(surface_.get())) {
    ASSERT_EQ(word, 0x00123456u);
  }
}

// The previous picture stays and the new points are drawn over it.
TEST_F(LockFailureTest, TheNewPointsAreDrawnOverThePreviousPicture) {
  fill(surface_.get(), 0x00123456);
  failLocks = true;
  clearSurface(screen);
  drawScope();

  const SurfacePtr fresh = windowSizedSurface();
  freshVoice();
  screen = fresh.get();
  failLocks = false;
  clearSurface(screen);
  drawScope();

  const std::vector<uint32_t> over = picture(surface_.get());
  const std::vector<uint32_t> alone = picture(fresh.get());
  for (size_t i = 0; i < over.size(); ++i) {
    ASSERT_EQ(over[i], alone[i] == kBlack ? 0x00123456u : alone[i]) << "pixel " << i;
  }
}

}  // namespace
