#include "console/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "console/output.h"
#include "console/signals.h"
#include "console/terminal_mode.h"

namespace {

constexpr int kStdin = 0;

// Keys are taken on one thread.
bool inputIsTerminal = false;
// The end of a pipe or a file has been read: standard input is not polled any
// more.
bool inputEnded = false;
// A byte that consoleKeyWaiting() had to read to tell a byte from the end of
// input; consoleReadKey() hands it out first.
int pendingKey = -1;

// One byte from standard input: 0 to 255, or -1 at the end of a pipe or file.
int readByte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t count = read(kStdin, &byte, 1);
    if (count == 1) {
      return byte;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made standard input non-blocking: wait for the byte.
      pollfd input{kStdin, POLLIN, 0};
      poll(&input, 1, -1);
      continue;
    }
    if (count == 0 && !inputIsTerminal) {
      inputEnded = true;
      return -1;
    }
    // A hung-up terminal reads as its end (or fails with EIO).
    endBySignal(SIGHUP);
  }
}

// The next byte of a sequence, if one comes within the escape delay; -1
// otherwise.
int sequenceByte() {
  return consoleKeyWaiting(kEscapeDelayMs) ? consoleReadKey() : -1;
}

// Reads the rest of a sequence whose Escape has been read; false when no byte
// follows, a lone Escape.
bool readSequence() {
  int byte = sequenceByte();
  if (byte < 0) {
    return false;
  }
  // Alt with a function or cursor key puts one more Escape first.
  while (byte == kEscape) {
    byte = sequenceByte();
  }
  if (byte == '[') {
    byte = sequenceByte();
    if (byte == '[') {
      sequenceByte();  // the Linux console's F1 to F5: Escape [ [ and a letter
      return true;
    }
    // Parameter and intermediate bytes, then the final byte.
    while (byte >= 0x20 && byte <= 0x3f) {
      byte = sequenceByte();
    }
  } else if (byte == 'O') {
    sequenceByte();  // F1 to F4 and the keypad: Escape O and one byte
  }
  // Any other byte: a key pressed with Alt, sent after an Escape.
  return true;
}

}  // namespace

void consoleOpen() {
  // Each status line reaches a pipe reader as soon as it is printed, as it
  // does on a terminal. This has to come before the first output on stdout.
  setvbuf(stdout, nullptr, _IOLBF, 0);

  // The handlers go in before the terminal changes, so that from the first
  // raw moment on every way out puts it back; and before SDL starts, which
  // then leaves SIGINT and SIGTERM to them.
  inputIsTerminal = saveTerminalSettings();
  installConsoleSignalHandlers();
  atexit(consoleRestore);
  enterRawInput();
}

void consoleRestore() {
  releaseTerminal();
}

bool consoleKeyWaiting(int timeoutMs, std::initializer_list<int> wakeFds) {
  // What has been printed is handed on before the wait, as a report.
  consoleOutputEndReport();
  if (pendingKey >= 0) {
    return true;
  }
  // A descriptor of -1 is left out of the poll. The main loop waits here
  // several times a second: the list lives on the stack.
  std::array<pollfd, 1 + kMaxWakeFds> waiting{};
  waiting[0] = {inputEnded ? -1 : kStdin, POLLIN, 0};
  nfds_t count = 1;
  for (const int fd : wakeFds) {
    if (count < waiting.size()) {
      waiting[count++] = {fd, POLLIN, 0};
    }
  }
  if (poll(waiting.data(), count, std::max(timeoutMs, -1)) <= 0 || waiting[0].revents == 0) {
    return false;
  }
  // Readable also means "at the end" (POLLHUP, or a file that always polls
  // readable): only a read tells the two apart.
  pendingKey = readByte();
  return pendingKey >= 0;
}

int consoleReadKey() {
  if (pendingKey >= 0) {
    const int key = pendingKey;
    pendingKey = -1;
    return key;
  }
  return inputEnded ? -1 : readByte();
}

int consoleReadKeyPress() {
  const int key = consoleReadKey();
  if (key != kEscape || !inputIsTerminal) {
    return key;
  }
  return readSequence() ? kKeySequence : kEscape;
}

void consoleDiscardTypedKeys() {
  pendingKey = -1;
  // Only the foreground may flush; a background process would be stopped.
  if (inputIsTerminal && tcgetpgrp(kStdin) == getpgrp()) {
    tcflush(kStdin, TCIFLUSH);
  }
}
