#pragma once

// Starts PortAudio once for the whole process, with the diagnostics of ALSA,
// JACK and PortAudio itself kept off the console. Returns whether it runs.
bool startPortAudio();

// A stream whose stop or close did not return in time is left to PortAudio
// for good; PortAudio is then never terminated.
void noteAbandonedStream();

// A JACK server went away under the process. PortAudio's JACK client, which
// lists the devices, cannot be closed then: PortAudio's JACK host API aborts
// the process when closing its client fails. PortAudio is never terminated.
void noteJackServerGone();

// Terminates PortAudio and starts it again, so that its host APIs see servers
// started since (a JACK server restarted); only while no stream is open and
// no other thread calls PortAudio. Returns whether it runs.
bool restartPortAudio();

// Terminates PortAudio, within kTerminateLimit, while no stream is open and no
// other thread calls it: each host API's server connection closes.
// restartPortAudio() starts it again. False when it is left running (a stream
// was abandoned, or the call did not return in time).
bool stopPortAudio();
