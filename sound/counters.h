#pragma once

#include <cstdint>

// The play thread's counts behind fsoundStats(); safe from any thread.
void countFillCall();
// `reason`: the library's words for the loss, a text that lives as long as
// the process.
void countUnderflow(const char* reason);
void countFailedWrite(const char* reason);
// The device is lost: counted before the first block lost with it.
void countDeviceLost();
// A lost device plays again after `seconds` whole seconds.
void countSoundBack(int64_t seconds);
