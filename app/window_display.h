#pragma once

// The window's connection to its X display, where it has one (SDL's x11
// driver; the dummy driver has none).

struct SDL_SysWMmsg;

// Call before SDL opens the display: from then on a lost connection (the X
// server ended, the connection killed) puts the terminal back, prints "Lost
// the window's display NAME." and ends the process with exit code 1 at once,
// on whichever thread notices; a request the server refuses ends it the same
// way with "The window's display NAME refused a request: REASON.", unless it
// is one on the window destroyed under the program (windowDestroyed). No exit
// handler runs: they would shut SDL down on the dead connection, or wait for
// the play thread, which may be stuck on it.
void watchWindowDisplay();

// Call once the window is open: notes which X window is the program's, and
// has SDL hand on the X events (SDL_SYSWMEVENT) that tell when another
// program destroys it.
void watchOpenWindow();

// Main thread: notes one X event SDL handed on.
void noteWindowEvent(const SDL_SysWMmsg& message);

// True once another program has destroyed the window (`xdotool windowclose`):
// its DestroyNotify came, or the server refused a request on it as a window
// that is no more. The display is fine; the program ends as when the window's
// close button is pressed, and the requests SDL makes on the window until
// then are let be.
bool windowDestroyed();

// The descriptor for the main loop's wait to wake on when window events
// arrive (or the connection is lost): the open window's X connection, -1 when
// the window has none. Also -1 while the connection holds data that the event
// pump has left there, a reply that another thread is waiting for: waking on
// it would only make the wait spin until that thread has read it.
int windowEventFd();

// True when the window has a connection that events come on; without one, no
// window event comes from outside the program.
bool windowHasConnection();
