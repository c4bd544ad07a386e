#include "app/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "app/window_visibility.h"
#include "support/fresh_voice.h"

namespace {

// SDL's real event queue, on the dummy video driver.
class WindowEventsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(640, 800, 32, SDL_SWSURFACE), nullptr) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    freshVoice();
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
  }

  static void push(uint8_t type, SDLKey key = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
      e.key.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }

  static void pushActive(uint8_t state, uint8_t gain) {
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    e.active.type = SDL_ACTIVEEVENT;
    e.active.state = state;
    e.active.gain = gain;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }

  static std::string autoPlayOutput() {
    testing::internal::CaptureStdout();
    const bool posted = autoPlayCheck();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(posted, output == "MIAM\n");
    return output;
  }
};

TEST_F(WindowEventsTest, FirstPassPostsOnceAndTheSecondStartsARandomNote) {
  pumpWindowEvents();
  EXPECT_EQ(autoPlayOutput(), "MIAM\n");  // a new envelope is closed
  EXPECT_EQ(int32_t{vca->gate}, 0);
  pumpWindowEvents();
  EXPECT_EQ(int32_t{vca->gate}, 1);
  EXPECT_GE(int32_t{note}, 53);
  EXPECT_LE(int32_t{note}, 62);
  EXPECT_EQ(autoPlayOutput(), "");
}

TEST_F(WindowEventsTest, NoteKeysPlayTheirNote) {
  const std::pair<SDLKey, int32_t> keys[] = {{SDLK_z, 58}, {SDLK_x, 63}, {SDLK_c, 65},
                                             {SDLK_v, 66}, {SDLK_b, 68}, {SDLK_n, 70}};
  for (const auto& [key, expected] : keys) {
    vca->noteOff();
    push(SDL_KEYDOWN, key);
    pumpWindowEvents();
    EXPECT_EQ(int32_t{note}, expected);
    EXPECT_EQ(int32_t{vca->gate}, 1);
  }
}

// n plays note 70, outside the random notes' 53 to 62: only a key-up that
// starts a random note leaves one of those.
TEST_F(WindowEventsTest, KeyDownAndUpInOnePumpLeaveARandomNoteSounding) {
  push(SDL_KEYDOWN, SDLK_n);
  push(SDL_KEYUP, SDLK_n);
  pumpWindowEvents();
  EXPECT_EQ(int32_t{vca->gate}, 1);
  EXPECT_GE(int32_t{note}, 53);
  EXPECT_LE(int32_t{note}, 62);
  EXPECT_EQ(autoPlayOutput(), "");
}

TEST_F(WindowEventsTest, OtherKeysAndEventTypesDoNothingOnTheWayDown) {
  push(SDL_KEYDOWN, SDLK_a);
  push(SDL_KEYDOWN, SDLK_RETURN);
  push(SDL_MOUSEBUTTONDOWN);
  EXPECT_TRUE(pumpWindowEvents());
  EXPECT_EQ(int32_t{vca->gate}, 0);
  EXPECT_EQ(int32_t{note}, 58);
}

TEST_F(WindowEventsTest, ReleasingAnyKeyButEscapeStartsARandomNote) {
  push(SDL_KEYUP, SDLK_a);
  pumpWindowEvents();
  EXPECT_EQ(int32_t{vca->gate}, 1);
}

TEST_F(WindowEventsTest, RandomNotesLieBetween53And62) {
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    push(SDL_USEREVENT);
    pumpWindowEvents();
    seen.insert(note);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{53, 54, 55, 56, 57, 58, 59, 60, 61, 62}));
}

// Escape, down or up, and the close button ask to quit: the pump stops at
// once, leaving the events after it queued.
TEST_F(WindowEventsTest, EscapeAndTheCloseButtonAskToQuit) {
  const std::pair<uint8_t, SDLKey> requests[] = {
      {SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_ESCAPE}, {SDL_QUIT, SDLK_UNKNOWN}};
  for (const auto& [type, key] : requests) {
    push(type, key);
    push(SDL_KEYDOWN, SDLK_x);
    EXPECT_FALSE(pumpWindowEvents()) << "event type " << int{type};
    EXPECT_EQ(int32_t{note}, 58) << "the key after it is not taken";
    EXPECT_TRUE(pumpWindowEvents());
    EXPECT_EQ(int32_t{note}, 63);
    note = 58;
  }
}

// The flip is worth its cost only while the window can be seen.
TEST_F(WindowEventsTest, IconifyingHidesTheWindowUntilItIsShownAgainAndFocusChangesNothing) {
  setWindowOnDisplay(true);
  EXPECT_TRUE(windowSeen());
  const struct {
    uint8_t state;
    uint8_t gain;
    bool seen;
  } events[] = {
      {SDL_APPACTIVE, 0, false},
      {SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, 1, false},  // focus back, still iconified
      {SDL_APPACTIVE, 1, true},
      {SDL_APPINPUTFOCUS, 0, true},  // focus lost, still on the screen
      {SDL_APPACTIVE | SDL_APPINPUTFOCUS, 0, false},
      {SDL_APPACTIVE | SDL_APPINPUTFOCUS, 1, true},
  };
  for (const auto& event : events) {
    pushActive(event.state, event.gain);
    pumpWindowEvents();
    EXPECT_EQ(windowSeen(), event.seen) << int{event.state} << " gain " << int{event.gain};
  }

  // A window without a display is never seen, shown or not.
  setWindowOnDisplay(false);
  pushActive(SDL_APPACTIVE, 1);
  pumpWindowEvents();
  EXPECT_FALSE(windowSeen());
}

}  // namespace
