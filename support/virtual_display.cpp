#include "support/virtual_display.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/pseudo_terminal.h"

namespace {

// An X server reads its keyboard maps and fonts as it starts, which takes
// long on a loaded machine.
constexpr int kServerStartMs = 60000;

}  // namespace

VirtualDisplay::VirtualDisplay() {
  int ready[2];
  if (pipe(ready) != 0) {
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x900x24", "-nolisten",
           "tcp", "-nolisten", "unix", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c;
  while (readable(ready[0], kServerStartMs) && read(ready[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) {
    name_ = ":" + number;
  }
}

VirtualDisplay::~VirtualDisplay() {
  end(SIGTERM);
}

void VirtualDisplay::kill() {
  end(SIGKILL);
}

void VirtualDisplay::end(int signalNumber) {
  if (pid_ > 0) {
    ::kill(pid_, signalNumber);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}
