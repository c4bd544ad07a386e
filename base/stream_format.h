#pragma once

#include <cstdint>

// The stream's format, the same for every part: the voice renders it, the
// sound library plays it, a take records it, the benches measure it. Frames
// of two signed 16-bit samples, left then right.

// Frames per second: every oscillator and the envelope tick once per frame.
constexpr int32_t kMixRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int32_t kBytesPerFrame = kChannels * static_cast<int32_t>(sizeof(int16_t));
// One fill of the stream: 8192 frames, about 186 ms.
constexpr int32_t kFramesPerBlock = 8192;
constexpr int32_t kStreamBytes = kFramesPerBlock * kBytesPerFrame;
// A 16-bit sample's full scale: a device that takes floats gets sample / 32768.
constexpr double kFullScale = 32768.0;
