#pragma once

// A descriptor that becomes readable each time the play thread has returned
// from a fill call, and each time it has counted lost sound: a thread that
// waits in poll() on other descriptors as well can act on what a fill changed
// right after it, without waking on a timer. Not part of the FSOUND_* calls.

// The descriptor, the same for the whole process; -1 when the system could not
// make one, in which case nothing signals and the caller must wake on its own.
int fsoundFillEventFd();

// Takes every signal that has come, so that a wait on the descriptor sleeps
// until the next one. Never blocks.
void fsoundTakeFillEvents();

// The play thread's side: signals once, never blocks. Called after a fill
// call has returned, never inside one.
void signalFillEvent();
