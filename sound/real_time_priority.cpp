/*
 * Puts the calling thread under SCHED_FIFO at kPlayThreadPriority. RealTimeWhile saves the
 * thread's policy and parameters first, and restores them only when both the save and the raise
 * succeeded.
 */
#include "sound/real_time_priority.h"

namespace {

bool raise() {
  sched_param param{};
  param.sched_priority = kPlayThreadPriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

}  // namespace

void askForRealTime() {
  [[maybe_unused]] const bool granted = raise();
}

RealTimeWhile::RealTimeWhile() {
  raised_ = pthread_getschedparam(pthread_self(), &policy_, &param_) == 0 && raise();
}

RealTimeWhile::~RealTimeWhile() {
  if (raised_) {
    pthread_setschedparam(pthread_self(), policy_, &param_);
  }
}
