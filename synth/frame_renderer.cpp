/*
 * Fills an audio buffer from the global voice, reading the settings afresh every
 * VoiceRun::kFramesPerReading frames and storing the running state once at the end.
 */
#include "synth/frame_renderer.h"

#include <algorithm>
#include <cstring>

#include "synth/sample_conversion.h"
#include "synth/voice_run.h"

void renderFrames(void* buffer, int32_t len) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  // Four bytes per frame, two 16-bit samples; for example, len 4098 gives 1024 frames.
  const int32_t frames = len >> 2;
  VoiceRun voice;
  for (int32_t first = 0; first < frames; first += VoiceRun::kFramesPerReading) {
    voice.readSettings();
    unsigned char* const reading = bytes + 4 * static_cast<int64_t>(first);
    voice.audioFrames(std::min(frames - first, VoiceRun::kFramesPerReading),
                      [reading](int32_t i, float value) {
                        const int16_t sample = toSample16(value);
                        const int16_t frame[2] = {sample, sample};
                        std::memcpy(reading + 4 * i, frame, sizeof frame);
                      });
  }
  voice.store();
}
