#include "app/video_hints.h"

#include <cstdlib>

void setVideoHints() {
  // SDL 1.2's layer on SDL 2 shows each picture through an SDL 2 renderer, by
  // default OpenGL: with no GPU, Mesa's software rasteriser and its threads.
  // SDL 2's software renderer still draws into a window surface that is an
  // OpenGL texture unless the second hint turns that off as well. With both,
  // the picture reaches the X server as a plain image, without the
  // rasteriser's work; either hint alone leaves it (bench/README.md gives the
  // figures, bench/cpu_usage --window with the hints set otherwise).
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}
