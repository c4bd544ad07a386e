/*
 * Stands in for SDL's lock and unlock. Each call goes to SDL's own function, found once through
 * dlsym. A per-surface count tracks successful locks less unlocks, and a flag makes locks fail
 * without reaching SDL.
 */
#include "tests/scope/surface_locks.h"

#include <dlfcn.h>

#include <map>

namespace {

bool failing = false;
std::map<SDL_Surface*, int> lockCount;

template <typename Function>
Function libraryFunction(const char* name) {
  // RTLD_NEXT skips this binary's definition and finds SDL's.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_LockSurface(SDL_Surface* surface) {
  if (failing) {
    return -1;
  }
  static const auto lock = libraryFunction<int (*)(SDL_Surface*)>("SDL_LockSurface");
  const int result = lock(surface);
  lockCount[surface] += result == 0 ? 1 : 0;
  return result;
}

extern "C" void SDL_UnlockSurface(SDL_Surface* surface) {
  static const auto unlock = libraryFunction<void (*)(SDL_Surface*)>("SDL_UnlockSurface");
  --lockCount[surface];
  unlock(surface);
}

namespace surface_locks {

void failLocks(bool fail) {
  failing = fail;
}

int held(SDL_Surface* surface) {
  const auto found = lockCount.find(surface);
  return found == lockCount.end() ? 0 : found->second;
}

void forget() {
  lockCount.clear();
}

}  // namespace surface_locks
