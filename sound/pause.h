#pragma once

// Puts the sound away while the process is stopped (Ctrl-Z), and back. Not
// part of the FSOUND_* calls; main thread only, between FSOUND_Stream_Play and
// FSOUND_Stream_Close.

// Stops each playing stream and its device, dropping what the device holds:
// a JACK client leaves the server's graph, so the server goes on serving its
// other clients while this process is stopped. Returns within a second
// whatever the device does.
void fsoundPauseStreams();
// Starts again the streams that fsoundPauseStreams() stopped.
void fsoundResumeStreams();
