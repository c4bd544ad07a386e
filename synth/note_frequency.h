#pragma once

#include <cmath>
#include <cstdint>

#include "synth/constants.h"

// The pitch of a note: kNoteBaseHz * 2^((note + 11) / 12) in double, stored
// as float. Each step of the note is one equal-tempered semitone.
inline float noteFrequency(int32_t note) {
  // note + 11 is an integer sum, widened so that no note value overflows it.
  const double semitones = static_cast<double>(int64_t{note} + 11);
  return static_cast<float>(kNoteBaseHz * std::pow(2.0, semitones / 12.0));
}
