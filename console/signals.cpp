#include "console/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/terminal_mode.h"

namespace {

// What a handler reads or writes is a lock-free atomic. Handlers run on the
// main thread alone: every other thread holds the asynchronous signals off
// (base/asynchronous_signals.h).
std::atomic<void (*)()> endingHook{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

// Every signal whose default action ends the process; the real-time signals
// are added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

// Sets `action`'s handler for the signal. Each handler runs with every other
// signal held, so that no handler undoes what another is doing (SIGCONT
// making the input raw while the process leaves). SA_RESTART: a handler that
// returns does not make printing fail.
void setDisposition(int signalNumber, struct sigaction action) {
  sigfillset(&action.sa_mask);
  action.sa_flags |= SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

void setDisposition(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  setDisposition(signalNumber, action);
}

void unblock(int signalNumber) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

// Ends the process by the signal. But SIGPIPE from a write of the main thread
// into a connection whose other end is gone (the X server's, when the display
// goes) comes from the kernel as if the process had sent it to itself: it is
// let pass, the write fails with EPIPE, and its caller tells what was lost.
// Any other SIGPIPE ends the process: one sent from outside, or the console
// writer's closed output (console/output.cpp), which it queues with SI_QUEUE.
void onEndingSignal(int signalNumber, siginfo_t* info, void*) {
  if (signalNumber == SIGPIPE && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    return;
  }
  endBySignal(signalNumber);
}

void onStop(int);

// The pipe that a deferred Ctrl-Z writes to, both ends non-blocking: the end
// the handler writes to, -1 until deferConsoleStops(), and the end the main
// loop reads.
std::atomic<int> stopWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
int stopReadEnd = -1;

void stopNow() {
  putTerminalBack();
  // The process stops as the default action would, as soon as the signal is
  // let through; it goes on from here when continued. An orphaned process
  // group is not stopped at all and goes on at once.
  setDisposition(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  unblock(SIGTSTP);
  setDisposition(SIGTSTP, onStop);
  enterRawInput();
}

void onStop(int) {
  const int savedErrno = errno;
  if (const int deferred = stopWriteEnd.load(std::memory_order_relaxed); deferred >= 0) {
    const char stop = 1;
    // A full pipe already holds a stop.
    [[maybe_unused]] const ssize_t written = write(deferred, &stop, 1);
  } else {
    stopNow();
  }
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  enterRawInput();
  errno = savedErrno;
}

// Installs `action` unless the signal is ignored or handled already.
void handleIfDefault(int signalNumber, const struct sigaction& action) {
  struct sigaction current {};
  if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    setDisposition(signalNumber, action);
  }
}

void handleIfDefault(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  handleIfDefault(signalNumber, action);
}

void handleIfDefault(int signalNumber, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  handleIfDefault(signalNumber, action);
}

}  // namespace

void installConsoleSignalHandlers() {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime (GCC 12's) sets up a thread's record of pending
  // signals at the thread's first blocking call, and loses a signal that
  // lands meanwhile: the main thread, which takes them all, makes that call
  // before the first handler goes in.
  poll(nullptr, 0, 0);
#endif
  for (const int signalNumber : kEndingSignals) {
    handleIfDefault(signalNumber, onEndingSignal);
  }
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    handleIfDefault(signalNumber, onEndingSignal);
  }
  handleIfDefault(SIGTSTP, onStop);
  handleIfDefault(SIGCONT, onContinue);
}

void setEndingHook(void (*hook)()) {
  endingHook.store(hook);
}

int deferConsoleStops() {
  int ends[2];
  if (stopReadEnd < 0 && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    stopReadEnd = ends[0];
    stopWriteEnd.store(ends[1], std::memory_order_relaxed);
  }
  return stopReadEnd;
}

bool takeConsoleStop() {
  char taken[16];
  bool any = false;
  while (stopReadEnd >= 0 && read(stopReadEnd, taken, sizeof taken) > 0) {
    any = true;
  }
  return any;
}

void consoleStopNow() {
  // As in the handler: no other signal handler runs while the process stops
  // and comes back.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  stopNow();
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void endBySignal(int signalNumber) {
  releaseTerminal();
  if (void (*const hook)() = endingHook.load(); hook != nullptr) {
    hook();
  }
  setDisposition(signalNumber, SIG_DFL);
  // Raised while still held inside a handler, the signal ends the process the
  // moment it is let through.
  raise(signalNumber);
  unblock(signalNumber);
  // Only where something holds signals back beyond our reach (a sanitizer's
  // runtime) is this reached: end with the shell's code for the signal.
  _exit(128 + signalNumber);
}
