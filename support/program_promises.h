#pragma once

#include <string>

// What the real program promises and the end-to-end tests hold it to.

// The help's last line, printed once the program plays.
inline const std::string kLastHelpLine = "[wxcvbn,;] pour les notes (foireuxmaismarche)\n";
// A loss is told within a second of the block that the device did not take,
// which is given a block's time (186 ms) to be taken.
constexpr int kToldWithinMs = 1200;
// A device is tried again every 2 s; a server or its stream takes a while to
// start.
constexpr int kBackWithinMs = 10000;
// A line of lost sound holds the next of its kind back for 10 s: a device
// that comes and goes is told of at most every 10 s.
constexpr int kLossLineQuietMs = 10000;
// "." ends the program within a second; ThreadSanitizer's build takes a few
// times as long over what a process does at its end.
#if defined(__SANITIZE_THREAD__)
constexpr int kEndsWithinMs = 5000;
#else
constexpr int kEndsWithinMs = 1000;
#endif
