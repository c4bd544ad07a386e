/*
 * Defines the shared window surface, null until opened, and its row flags.
 */
#include "scope/screen.h"

SDL_Surface* screen = nullptr;
DrawnRows screenRows;
