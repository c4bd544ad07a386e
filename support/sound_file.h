#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// What a sound file holds, read through libsndfile.
struct SoundFile {
  int channels = 0;
  int rate = 0;
  // The length its header gives, in frames; libsndfile's SF_COUNT_MAX when
  // the header gives none (a FLAC file that was never closed).
  int64_t headerFrames = 0;
  // Every sample read from it, interleaved by channel, as 16-bit values.
  std::vector<int16_t> samples;
};

// The file at `path`; nothing when libsndfile cannot open it.
std::optional<SoundFile> readSoundFile(const std::filesystem::path& path);
