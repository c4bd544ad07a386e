#pragma once

// The window's connection to its X display, where it has one (SDL's x11
// driver; the dummy driver has none).

// Call before SDL opens the display: from then on a lost connection (the X
// server ended, the window killed) and every X error (the window destroyed
// under the program) put the terminal back, print "Lost the window's display
// NAME." and end the process with exit code 1 at once, on whichever thread
// notices. No exit handler runs: they would shut SDL down on the dead
// connection, or wait for the play thread, which may be stuck on it.
void watchWindowDisplay();

// The descriptor for the main loop's wait to wake on when window events
// arrive (or the connection is lost): the open window's X connection, -1 when
// the window has none. Also -1 while the connection holds data that the event
// pump has left there, a reply that another thread is waiting for: waking on
// it would only make the wait spin until that thread has read it.
int windowEventFd();

// True when the window has a connection that events come on; without one, no
// window event comes from outside the program.
bool windowHasConnection();
