#include "scope/drawn_rows.h"

#include "scope/clear_surface.h"

void DrawnRows::clear(SDL_Surface* surface) {
  if (surface != cleared_) {
    if (clearSurface(surface)) {
      cleared_ = surface;
      drawn_.fill(0);
    }
    return;
  }
  if (clearRows(surface, drawn_)) {
    drawn_.fill(0);
  }
}
