#pragma once

// Opens the 640 x 800 window titled "synth" with 32-bit pixels, sets `screen`
// and watches the window's display (window_display.h). A window that cannot
// be opened prints why and ends the process with exit code 1; so does a
// window that nobody could see: SDL falling back to a driver without a
// display when no driver was asked for. SDL_VIDEODRIVER=dummy asks to play
// without a window: the scope is drawn, never shown (window_visibility.h).
void openWindow();
