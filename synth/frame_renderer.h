#pragma once

#include <cstdint>

// Renders len >> 2 frames of 16-bit little-endian stereo (left = right) into
// buffer from the global voice, one frame per tick of every oscillator and of
// the envelope. Bytes past the last whole frame are left untouched, and a
// negative len renders nothing.
void renderFrames(void* buffer, int32_t len);
