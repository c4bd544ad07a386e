#pragma once

// The start-up dialogue on the console: checks the sound library's version,
// lets the user pick the output type and then the driver, and initialises the
// library with them.
//
// True once the library is initialised; false once the message of a refused
// version or of a failed initialisation has been printed, the library left
// uninitialised. Escape in either menu ends the process with exit code 0, and
// so does the end of console input. A function or cursor key, which a
// terminal sends as an escape sequence, is one key that neither menu takes.
bool setupSound();
