/*
 * Keeps held notes as a stack in a fixed array, oldest first. A press moves a note to the top, and
 * a release reports whether the sounding top note changed.
 */
#include "midi/held_notes.h"

#include <algorithm>

bool HeldNotes::remove(uint8_t note) {
  const auto end = notes_.begin() + count_;
  const auto at = std::find(notes_.begin(), end, note);
  if (at == end) {
    return false;
  }
  // Shifts the later notes down one place, keeping the press order intact.
  std::copy(at + 1, end, at);
  --count_;
  return true;
}

void HeldNotes::press(uint8_t note) {
  remove(note);
  // A data byte is below 128, so with each note once there is always room.
  if (count_ < notes_.size()) {
    notes_[count_++] = note;
  }
}

HeldNotes::Release HeldNotes::release(uint8_t note) {
  // This is read before remove(), which would change the top. For example, with 60 then 64 held,
  // releasing 64 gives handBack (top becomes 60), while releasing 60 gives unchanged.
  const bool sounding = count_ > 0 && notes_[count_ - 1] == note;
  if (!remove(note) || !sounding) {
    return Release::unchanged;
  }
  return count_ > 0 ? Release::handBack : Release::last;
}

std::optional<uint8_t> HeldNotes::top() const {
  if (count_ == 0) {
    return std::nullopt;
  }
  return notes_[count_ - 1];
}
