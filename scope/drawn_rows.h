#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "scope/plot_pixel.h"

// The rows of the window surface that hold points, so that the clear before a
// scope pass clears only those. Every other pixel is black already: the
// picture stays exactly the one a clear of the whole surface would leave. On
// the default voice a callback's stages without the flip take 0.84 times as
// long as with the whole clear (callback_bench, medians of five in one run).
class DrawnRows {
 public:
  // One flag per row for the scope pass to set when it draws on the row;
  // flag 0 takes the points that were not drawn (row 0 is never drawn on).
  uint8_t* flags() { return drawn_.data(); }

  // Clears the rows drawn on since the last clear: the whole surface the first
  // time and whenever the surface is another one. A surface that cannot be
  // locked keeps its picture, and its rows stay flagged.
  void clear(SDL_Surface* surface);

 private:
  std::array<uint8_t, kPlotRowEnd> drawn_{};
  SDL_Surface* cleared_ = nullptr;  // the surface the flags describe
};
