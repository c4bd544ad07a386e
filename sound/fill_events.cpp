#include "sound/fill_events.h"

#include "base/wake_event.h"

namespace {

// Never destroyed: a play thread left behind at the end may still signal it.
const WakeEvent& fillEvent() {
  static const WakeEvent* const event = new WakeEvent;
  return *event;
}

}  // namespace

int fsoundFillEventFd() {
  return fillEvent().fd();
}

void fsoundTakeFillEvents() {
  fillEvent().take();
}

void signalFillEvent() {
  fillEvent().signal();
}
