#include "app/video_hints.h"

#include <cstdlib>

void setVideoHints() {
  // SDL 1.2's layer on SDL 2 shows each picture through an SDL 2 renderer, by
  // default OpenGL: with no GPU, Mesa's software rasteriser and its threads.
  // SDL 2's software renderer still draws into a window surface that is an
  // OpenGL texture unless the second hint turns that off as well. With both,
  // the picture reaches the X server as a plain image: a window shown on an
  // Xvfb costs the whole process 0.90 to 1.20 % of a core against 3.65 to
  // 4.00 %, and the X server 0.25 to 0.35 % against 0.35 to 0.40 %
  // (bench/cpu_usage --window 20, four runs each, alternated); either hint
  // alone saves nothing (3.9 to 4.8 %).
  setenv("SDL_RENDER_DRIVER", "software", 0);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}
