#pragma once

// Handles every waiting window event: the note keys z x c v b n play their
// note, releasing any other key than Escape (and any user event) starts a
// random note from 53 to 62. False as soon as the user asks to quit, with
// Escape or the window's close button, the events after it left queued; and
// false once another program has destroyed the window (window_display.h).
bool pumpWindowEvents();

// While no note sounds, posts the event that starts a random note and prints
// "MIAM"; true when it did, so that the next pump runs at once.
bool autoPlayCheck();
