#pragma once

// The program's standard output while it plays, kept from ever holding up the
// caller: whatever is printed with stdio goes into a bounded queue, and a
// writer thread of its own writes it out with blocking writes. While nobody
// reads the output, printing costs no more than a copy; once the queue is
// full, whole reports are dropped, and when the reader takes output again one
// line counts them: "N reports dropped: the output was not read". What
// reaches the output is whole lines, and each report whole or not at all.
//
// A report is what was printed between two calls of consoleOutputEndReport();
// consoleKeyWaiting() ends one too before it waits, so that nothing printed
// waits for the next key.

// Routes stdout through the queue from now on. Call once, on the main thread.
// At exit, what is queued is written within a second, never longer.
void consoleOutputStart();

// Ends the report being printed and hands it to the writer. Does nothing
// before consoleOutputStart().
void consoleOutputEndReport();
