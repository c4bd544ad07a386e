#pragma once

// Starts PortAudio once for the whole process, with the diagnostics of ALSA,
// JACK and PortAudio itself kept off the console. Returns whether it runs.
bool startPortAudio();

// A stream whose close did not return in time may stay inside PortAudio for
// good; PortAudio is then never terminated.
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
// restartPortAudio() starts it again. True at once when it does not run
// (never started, or stopped already); false when it is left running (a
// stream was abandoned, or the call did not return in time).
bool stopPortAudio();

// PortAudio's ALSA host API keeps the host's own words for a failure
// (Pa_GetLastHostErrorInfo) only for calls on the thread it takes as its main
// one, the one that started it. The thread that writes to a stream takes that
// place from its next call on: a stream is written by one thread at a time,
// handed from one to the next.
void recordHostErrorsOfThisThread();
