#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The MIDI notes held down, in the order they were pressed: the last one
// pressed and still held takes the voice.
class HeldNotes {
 public:
  // What a release leaves to the voice.
  enum class Release {
    unchanged,  // the note was not the one sounding (or not held at all)
    handBack,   // the sounding note went and top() is the one held before it
    last,       // the sounding note went and no note is held any more
  };

  // A note pressed goes on top, from wherever it was when held already.
  void press(uint8_t note);
  Release release(uint8_t note);
  void clear() { count_ = 0; }
  // The note that takes the voice, if any is held.
  std::optional<uint8_t> top() const;

 private:
  // True when `note` was held (it is then taken out).
  bool remove(uint8_t note);

  // Each of the 128 notes at most once, the oldest first.
  std::array<uint8_t, 128> notes_{};
  uint32_t count_ = 0;
};
