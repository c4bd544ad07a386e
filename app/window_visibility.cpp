#include "app/window_visibility.h"

#include <cstdint>

#include "synth/relaxed.h"

namespace {

// Main thread only.
bool onDisplay = false;
bool iconified = false;
// What the audio thread reads: 1 while the window is seen.
Relaxed<int32_t> seen{0};

void publish() {
  seen = onDisplay && !iconified ? 1 : 0;
}

}  // namespace

void setWindowOnDisplay(bool value) {
  onDisplay = value;
  publish();
}

void setWindowIconified(bool value) {
  iconified = value;
  publish();
}

bool windowSeen() {
  return seen != 0;
}
