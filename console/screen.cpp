#include "console/screen.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Last: terminfo's header defines a macro for every capability.
#include <term.h>

void consoleClearScreen() {
  const char* type = std::getenv("TERM");
  if (!isatty(STDOUT_FILENO) || type == nullptr || *type == '\0') {
    return;
  }
  // Given somewhere to put its status, setupterm prints nothing.
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) {
    return;
  }
  const char* clear = tigetstr("clear");
  if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) {
    tputs(clear, 1, [](int c) { return std::putchar(c); });
    std::fflush(stdout);
  }
  del_curterm(cur_term);
}
