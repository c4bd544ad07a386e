#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

// A virtual X server (Xvfb) of the test's own, on a display number it picks
// itself, listening on no socket file; ended by the test.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

  // Ends the server at once, as a crash would: its clients lose their
  // connection without a word.
  void kill();

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};
