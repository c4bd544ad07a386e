#pragma once

#include <cstdint>

// How many times operator new has allocated on the calling thread: a test
// binary that links counted_new.cpp counts every allocation of its C++ code.
int64_t allocationsOnThisThread();
