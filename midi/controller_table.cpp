/*
 * Maps a controller number to its control and scaled value by a linear scan of a small table; a
 * program number picks a waveform, cycling through the range from Wave::kSine to Wave::kNoise.
 */
#include "midi/controller_table.h"

#include "synth/wave.h"

namespace {

struct Row {
  uint8_t controller;
  Control control;
  double step;
};

constexpr Row kTable[] = {
    {1, Control::lfo2Amplitude, 0.001}, {7, Control::osc1Amplitude, 0.01},
    {73, Control::attack, 100.0},       {75, Control::decay, 100.0},
    {76, Control::lfo2Frequency, 0.1},  {77, Control::lfo2Amplitude, 0.001},
    {92, Control::lfo1Amplitude, 0.01},
};

}  // namespace

std::optional<ControlSetting> controlSetting(uint8_t controller, uint8_t value) {
  for (const Row& row : kTable) {
    if (row.controller == controller) {
      // The value scales linearly from zero; for example, controller 7 at 100 gives 100 × 0.01 =
      // 1.0.
      return ControlSetting{row.control, value * row.step};
    }
  }
  return std::nullopt;
}

int32_t programWave(uint8_t program) {
  // The modulo wraps programs past the last wave back to kSine.
  return Wave::kSine + program % (Wave::kNoise - Wave::kSine + 1);
}
