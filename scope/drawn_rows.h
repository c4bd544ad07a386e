#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "scope/plot_pixel.h"

// The rows of the window surface that hold points, so that the clear before a
// scope pass clears only those. Every other pixel is black already: the
// picture stays exactly the one a clear of the whole surface would leave, for
// less work (callback_bench measures the two clears).
class DrawnRows {
 public:
  // One flag per row for the scope pass to set when it draws on the row;
  // flag 0 takes the points that were not drawn (row 0 is never drawn on).
  uint8_t* flags() { return drawn_.data(); }

  // Clears the rows drawn on since the last clear: the whole surface the first
  // time and whenever the surface is another one. A surface that cannot be
  // locked keeps its picture, and its rows stay flagged.
  void clear(SDL_Surface* surface);

  // Shows in the window the rows cleared or drawn on since it was last shown,
  // however many passes ago (the whole surface the first time and on another
  // surface): SDL converts only those rows into the picture it presents, and
  // presents it at the main thread's next event pump, rather than converting
  // the whole surface as a flip does.
  void show(SDL_Surface* surface);

 private:
  std::array<uint8_t, kPlotRowEnd> drawn_{};
  std::array<uint8_t, kPlotRowEnd> changed_{};  // cleared since the last showing
  SDL_Surface* cleared_ = nullptr;              // the surface the flags describe
  SDL_Surface* shown_ = nullptr;                // the surface last shown whole
};
