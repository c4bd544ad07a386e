#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>

// Fills the surface with black; a surface that cannot be locked keeps its
// previous picture, and the result is false.
bool clearSurface(SDL_Surface* surface);

// Fills with black each row y of the surface for which rows[y] is nonzero;
// rows past the end of either are left alone. False, with nothing cleared,
// when the surface cannot be locked.
bool clearRows(SDL_Surface* surface, std::span<const uint8_t> rows);
