/*
 * Fills each stream block: clears the scope, renders and records the frames, draws the scope, and
 * shows it only while the window is seen.
 */
#include "app/stream_callback.h"

#include <SDL.h>

#include "app/recording.h"
#include "app/window_visibility.h"
#include "scope/draw_scope.h"
#include "scope/screen.h"
#include "synth/frame_renderer.h"

signed char streamCallback(FSOUND_STREAM*, void* buffer, int len, void*) {
  screenRows.clear(screen);
  renderFrames(buffer, len);
  recordBlock(buffer, len);
  drawScope();
  if (windowSeen()) {
    screenRows.show(screen);
  }
  return 1;
}
