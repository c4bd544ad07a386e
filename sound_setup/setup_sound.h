#pragma once

// The start-up dialogue on the console: checks the sound library's version,
// lets the user pick the output type and then the driver, and initialises the
// library with them.
//
// ready once the library is initialised; failed once the message of a
// refused version or of a failed initialisation has been printed, the library
// left uninitialised; left when the user leaves either menu with Escape or
// the console input ends. A function or cursor key, which a terminal sends
// as an escape sequence, is one key that neither menu takes.
enum class SoundSetup { ready, failed, left };
SoundSetup setupSound();
