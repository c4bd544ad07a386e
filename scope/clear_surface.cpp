#include "scope/clear_surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Fills each row y for which clearRow(y) holds with the low byte of black, as
// wide as the pixels reach but never past the row's own pitch. False when the
// surface cannot be locked.
template <typename ClearRow>
bool fillRowsBlack(SDL_Surface* surface, ClearRow clearRow) {
  if (surface == nullptr || SDL_LockSurface(surface) != 0) {
    return false;
  }
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  auto* row = static_cast<unsigned char*>(surface->pixels);
  if (row != nullptr && surface->w > 0) {
    const size_t pitch = surface->pitch;
    const size_t rowBytes =
        std::min(static_cast<size_t>(surface->w) * surface->format->BytesPerPixel, pitch);
    for (int y = 0; y < surface->h; ++y, row += pitch) {
      if (clearRow(y)) {
        std::memset(row, static_cast<unsigned char>(black & 0xFFu), rowBytes);
      }
    }
  }
  SDL_UnlockSurface(surface);
  return true;
}

}  // namespace

bool clearSurface(SDL_Surface* surface) {
  return fillRowsBlack(surface, [](int) { return true; });
}

bool clearRows(SDL_Surface* surface, std::span<const uint8_t> rows) {
  return fillRowsBlack(surface, [rows](int y) {
    return static_cast<size_t>(y) < rows.size() && rows[static_cast<size_t>(y)] != 0;
  });
}
