#pragma once

// Every LFO on its sine, moving and modulating osc1: the heaviest voice, as
// the tests and the benches set it up (lfo1 to lfo4).
constexpr float kAllLfosFreq[4] = {2.0f, 3.0f, 0.5f, 5.0f};
constexpr float kAllLfosAmpl[4] = {0.5f, 0.1f, 0.3f, 0.05f};
