/*
 * Starts Xvfb with -displayfd, so that it picks a free display number and writes it to a pipe; the
 * constructor reads that line to name the display.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace {

// An X server reads its keyboard maps and fonts as it starts, which takes
// long on a loaded machine.
constexpr int kServerStartMs = 60000;

}  // namespace

VirtualDisplay::VirtualDisplay() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    return;
  }
  ChildSetup setup;
  setup.kept = {ready[1]};
  setup.endsWithTest = true;
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                               "1024x900x24", "-nolisten", "tcp", "-nolisten", "unix", "-noreset"},
      std::vector<std::string>{}, setup);
  // Closing the test's write end leaves the server's as the only one, so a server that dies gives
  // end of file at once.
  close(ready[1]);
  std::string number;
  char c;
  // Stops at the newline, at end of file or after 60 s without a byte; an empty number leaves the
  // name empty.
  while (readable(ready[0], kServerStartMs) && read(ready[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) {
    name_ = ":" + number;
  }
}

VirtualDisplay::~VirtualDisplay() = default;

void VirtualDisplay::kill() {
  if (server_) {
    server_->signal(SIGKILL);
    server_.reset();
  }
}
