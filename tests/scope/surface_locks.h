#pragma once

#include <SDL.h>

// SDL_LockSurface and SDL_UnlockSurface in front of SDL's, for a test binary
// built with surface_locks.cpp: SDL's never fail on a software surface and hide
// the lock count. These keep the count, fail on request, else hand over.
namespace surface_locks {

// While true, every lock fails.
void failLocks(bool fail);

// Successful locks less unlocks of the surface since the last forget().
int held(SDL_Surface* surface);

void forget();

}  // namespace surface_locks
