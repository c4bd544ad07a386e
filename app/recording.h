#pragma once

#include <cstddef>
#include <string>

// The program's take (--record FILE): every block the stream plays, written
// into FILE by the take's own thread (take/take_writer.h).

// Opens FILE and starts its writer; on failure prints "synth: cannot record
// into 'FILE': " and the reason on standard error and returns false. From
// then on every way out closes the file: the end of play (stopRecording),
// exit(), a signal that ends the process.
bool startRecording(const std::string& path);

// Play thread: hands one rendered block to the writer; never waits. Does
// nothing when not recording.
void recordBlock(const void* frames, int bytes);

// Writes what is queued and closes the file, waiting a bounded time. Main
// thread, once the stream is closed.
void stopRecording();

// The same for a process about to end: async-signal-safe.
void stopRecordingInHaste();

// Prints what is due about the take: blocks not recorded, a fault that
// stopped it. Main thread only.
void reportRecording();
void reportRecordingSummary();
