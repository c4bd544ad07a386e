#pragma once

#include <portaudio.h>

// PortAudio's words for `error`, or, for an error of the host API itself
// (paUnanticipatedHostError), the host API's own: "ALSA: Broken pipe". A text
// that lives as long as the process.
const char* errorText(PaError error);
