/*
 * Builds the set of every signal but the six fault signals, and blocks that set on the calling
 * thread while a guard lives, keeping the earlier mask in before_ to put back on destruction.
 */
#include "base/asynchronous_signals.h"

#include <pthread.h>

#include <initializer_list>

sigset_t asynchronousSignals() {
  sigset_t asynchronous;
  sigfillset(&asynchronous);
  for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    sigdelset(&asynchronous, synchronous);
  }
  return asynchronous;
}

AsynchronousSignalsBlocked::AsynchronousSignalsBlocked() {
  const sigset_t asynchronous = asynchronousSignals();
  pthread_sigmask(SIG_BLOCK, &asynchronous, &before_);
}

AsynchronousSignalsBlocked::~AsynchronousSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
