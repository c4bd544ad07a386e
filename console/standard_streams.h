#pragma once

// Opens /dev/null on each of standard input, output and error that the
// process was started without (`synth >&-`), so that no file the program or
// its libraries open later takes descriptor 0, 1 or 2 and receives what is
// printed. A closed standard input then reads as the end of input.
//
// Call first in main, before anything opens a file. False when a closed one
// could not be opened; the caller cannot even say so on standard error.
bool openClosedStandardStreams();
