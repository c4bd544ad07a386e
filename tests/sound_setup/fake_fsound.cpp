/*
 * Answers every FSOUND_* entry point the tests link against from the global script fakeSound, and
 * appends each call to fakeSound.calls, formatted by withArgs. A test fills fakeSound before the
 * code under test runs and reads the calls afterwards; everything lives in that one global. The
 * stream calls are always refused.
 */
#include "tests/sound_setup/fake_fsound.h"

#include <initializer_list>
#include <string>

#include "sound/fsound.h"

FakeSound fakeSound;

namespace {

void record(const std::string& call) {
  fakeSound.calls.push_back(call);
}

// Gives "Name(a, b)", or "Name()" for an empty list; unsigned flags widen to long long, so Init
// prints as "Init(44100, 32, 0)".
std::string withArgs(const char* name, std::initializer_list<long long> args) {
  std::string call = name;
  call += '(';
  const char* separator = "";
  for (const long long arg : args) {
    call += separator + std::to_string(arg);
    separator = ", ";
  }
  return call + ')';
}

}  // namespace

float FSOUND_GetVersion() {
  record("GetVersion");
  return fakeSound.version;
}

signed char FSOUND_SetOutput(int outputType) {
  record(withArgs("SetOutput", {outputType}));
  fakeSound.output = outputType;
  return 1;
}

int FSOUND_GetOutput() {
  record("GetOutput");
  // A reported code wins over the one that SetOutput recorded, so a test can make the output in
  // force differ from the one chosen.
  return fakeSound.reportedOutput.value_or(fakeSound.output);
}

// Each call takes the next scripted count, and the last one repeats: {2, 1} answers 2, 1, 1 and so
// on. An empty script answers 0 without moving the counter.
int FSOUND_GetNumDrivers() {
  record("GetNumDrivers");
  const std::vector<int>& counts = fakeSound.driverCounts;
  if (counts.empty()) {
    return 0;
  }
  const std::size_t asked = fakeSound.driverCountsAsked++;
  return counts[asked < counts.size() ? asked : counts.size() - 1];
}

const char* FSOUND_GetDriverName(int driver) {
  record(withArgs("GetDriverName", {driver}));
  const std::vector<std::string>& names = fakeSound.driverNames;
  // A negative index, or one past the names, gives "" instead of reading outside the vector.
  return driver >= 0 && static_cast<std::size_t>(driver) < names.size() ? names[driver].c_str()
                                                                        : "";
}

signed char FSOUND_SetDriver(int driver) {
  record(withArgs("SetDriver", {driver}));
  return 1;
}

signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags) {
  record(withArgs("Init", {mixRate, maxSoftwareChannels, flags}));
  return fakeSound.initSucceeds ? 1 : 0;
}

int FSOUND_GetError() {
  record("GetError");
  return fakeSound.error;
}

FSOUND_STREAM* FSOUND_Stream_Create(FSOUND_STREAMCALLBACK, int length, unsigned int mode,
                                    int sampleRate, void*) {
  record(withArgs("Stream_Create", {length, mode, sampleRate}));
  return nullptr;
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM*) {
  record(withArgs("Stream_Play", {channel}));
  return -1;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM*) {
  record("Stream_Close");
  return 1;
}

void FSOUND_Close() {
  record("Close");
}
