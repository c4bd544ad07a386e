/*
 * Reads a whole sound file through libsndfile into a SoundFile, chunk by chunk, as interleaved
 * 16-bit samples.
 */
#include "support/sound_file.h"

#include <sndfile.h>

std::optional<SoundFile> readSoundFile(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    return std::nullopt;
  }
  SoundFile sound{info.channels, info.samplerate, info.frames, {}};
  std::vector<int16_t> chunk(8192);
  for (sf_count_t read; (read = sf_read_short(file, chunk.data(), 8192)) > 0;) {
    // Only the first `read` values are new; a short last read leaves old values past them.
    sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + read);
  }
  sf_close(file);
  return sound;
}
