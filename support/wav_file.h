#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The samples of a 16-bit PCM WAV file, as they stand in its data chunk
// (interleaved by channel); empty when the file is no such WAV file.
inline std::vector<int16_t> readWavSamples(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  auto word = [&bytes](size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return {};
  }
  bool pcm16 = false;
  for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((word(at + 4) + 1) & ~1u)) {
    const size_t size = std::min<size_t>(word(at + 4), bytes.size() - at - 8);
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      uint16_t format;
      uint16_t bits;
      std::memcpy(&format, bytes.data() + at + 8, 2);
      std::memcpy(&bits, bytes.data() + at + 22, 2);
      pcm16 = format == 1 && bits == 16;
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && pcm16) {
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
  }
  return {};
}
