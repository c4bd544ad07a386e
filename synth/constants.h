#pragma once

#include "base/stream_format.h"

// Scale from oscillator output to 16-bit sample value.
constexpr float kSampleScale = 10000.0f;

// Frequency of note -11: note n has the pitch of MIDI note n + 11, so 58 is
// 440 Hz.
constexpr double kNoteBaseHz = 8.1757989;
