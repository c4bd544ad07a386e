#pragma once

#include <SDL.h>

// SDL_LockSurface of the SDL 1.2 compatibility library never fails for a
// software surface, and the library keeps a surface's lock count out of sight
// (its `locked` field stays 0). A test binary built with surface_locks.cpp
// has its own SDL_LockSurface and SDL_UnlockSurface in front of SDL's: they
// keep the count that SDL keeps, lock fails on request, and both otherwise
// hand over to the library's.
namespace surface_locks {

// While true, every lock fails.
void failLocks(bool fail);

// Successful locks less unlocks of the surface since the last forget().
int held(SDL_Surface* surface);

void forget();

}  // namespace surface_locks
