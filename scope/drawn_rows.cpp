/*
 * Keeps per-row flags so that clear() blanks only the rows drawn on, and show() updates only the
 * rows cleared or drawn on since the last showing. Any other surface gets whole-surface work.
 */
#include "scope/drawn_rows.h"

#include "scope/clear_surface.h"

void DrawnRows::clear(SDL_Surface* surface) {
  if (surface != cleared_) {
    if (clearSurface(surface)) {
      cleared_ = surface;
      drawn_.fill(0);
      shown_ = nullptr;
    }
    return;
  }
  if (!clearRows(surface, drawn_)) {
    return;
  }
  for (size_t y = 0; y < drawn_.size(); ++y) {
    changed_[y] |= drawn_[y];
  }
  drawn_.fill(0);
}

void DrawnRows::show(SDL_Surface* surface) {
  if (surface == nullptr) {
    return;
  }
  // The flags describe only cleared_, so any other surface is flipped whole.
  if (surface != shown_ || surface != cleared_) {
    SDL_Flip(surface);
    shown_ = surface;
    changed_.fill(0);
    return;
  }
  // One rectangle per run of changed rows, as wide as the surface.
  SDL_Rect runs[kPlotRowEnd / 2];
  int count = 0;
  // Example: rows 3 to 5 and row 9 flagged give the rectangles {0,3,w,3} and {0,9,w,1}.
  for (int32_t y = kFirstPlotRow; y < kPlotRowEnd;) {
    if ((changed_[y] | drawn_[y]) == 0) {
      ++y;
      continue;
    }
    const int32_t first = y;
    while (y < kPlotRowEnd && (changed_[y] | drawn_[y]) != 0) {
      ++y;
    }
    runs[count++] = SDL_Rect{0, static_cast<Sint16>(first), static_cast<Uint16>(surface->w),
                             static_cast<Uint16>(y - first)};
  }
  changed_.fill(0);
  if (count > 0) {
    SDL_UpdateRects(surface, count, runs);
  }
}
