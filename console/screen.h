#pragma once

// Clears the terminal on standard output with the terminal's own sequence,
// terminfo's "clear" for $TERM, written through stdout. Does nothing where no
// clear can work: an output that is no terminal, TERM unset, or a terminal
// type that has no such sequence or is unknown.
void consoleClearScreen();
