#include "app/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/video_hints.h"
#include "app/window_display.h"
#include "app/window_visibility.h"
#include "scope/screen.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 800;
constexpr const char* kTitle = "synth";

// The drivers whose "windows" show nothing.
bool driverWithoutDisplay() {
  char driver[32] = "";
  SDL_VideoDriverName(driver, sizeof driver);
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// SDL tries every driver it has when none is asked for, and the last ones
// have no display.
bool fellBackToNoDisplay() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return (asked == nullptr || asked[0] == '\0') && driverWithoutDisplay();
}

// SDL's end at exit; not for a window another program destroyed: SDL would
// first hide it and wait for the server's word that it is hidden, which never
// comes. The process's end closes the connection all the same.
void quitSdl() {
  if (!windowDestroyed()) {
    SDL_Quit();
  }
}

}  // namespace

void openWindow() {
  watchWindowDisplay();
  setVideoHints();
  // What the menus printed goes out before a failure on the error stream.
  std::fflush(stdout);
  // SDL's only start. No parachute: the console's signal handlers stay in
  // charge of every way out.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
    std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
    std::exit(1);
  }
  std::atexit(quitSdl);
  if (fellBackToNoDisplay()) {
    std::fprintf(stderr,
                 "Cannot open the window: no display (set SDL_VIDEODRIVER=dummy to play without a "
                 "window)\n");
    std::exit(1);
  }
  SDL_WM_SetCaption(kTitle, kTitle);
  // A software surface asked for at 32 bits is 32 bits on every display (SDL
  // converts when it shows it); the scope writes 32-bit pixel words.
  SDL_Surface* surface = SDL_SetVideoMode(kWidth, kHeight, 32, SDL_SWSURFACE);
  if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w < kWidth ||
      surface->h < kHeight) {
    std::fprintf(stderr, "Cannot open the window: %s\n",
                 surface == nullptr ? SDL_GetError() : "no 32-bit 640 x 800 surface");
    std::exit(1);
  }
  screen = surface;
  watchOpenWindow();
  setWindowOnDisplay(!driverWithoutDisplay());
}
