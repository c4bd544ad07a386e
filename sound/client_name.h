#pragma once

// The name the sound library's JACK client takes, and its ports with it:
// the program's (`synth:out_0`). A second client of that name on the same
// server gets JACK's unique name (`synth-01:out_0`). Not part of the FSOUND_*
// calls; set before FSOUND_Init, on the main thread.
void fsoundSetClientName(const char* name);
// The program's short name until set.
const char* fsoundClientName();
