#include "synth/vca.h"

#include <cstdio>

void Vca::noteOn() {
  // The main thread's own view is restarted at once; the ticking thread
  // restarts again when it sees the new note count, so a tick racing with
  // these stores cannot leave the note with the previous note's time.
  level = 0.0f;
  time = 0.0f;
  gate.openNewNote();
}

void Vca::noteOff() {
  gate.close();
}

void Vca::printStatus() const {
  std::printf("VCA [%f][%f] \n", double{attack}, double{decay});
}
