#pragma once

#include <string>

// A pipe whose ends the test holds. Neither end is inherited across exec: a
// program the test starts gets only the copy its launch hands it.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  void closeReadEnd();
  void closeWriteEnd();

  // Reads from the pipe until all it has given holds `text`; false when that
  // has not come within the patience, or the pipe ended first.
  bool waitFor(const std::string& text);
  // All the pipe has given to waitFor so far.
  const std::string& received() const { return read_; }

 private:
  void closeEnd(int end);

  int ends_[2] = {-1, -1};
  std::string read_;
};
