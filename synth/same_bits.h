#pragma once

#include <bit>
#include <cstdint>

// Whether two floats are the same to the last bit: unlike ==, 0 and -0 differ
// and a NaN matches itself.
inline bool sameBits(float x, float y) {
  return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
}
