#include "sound/portaudio_session.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <pa_jack.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>
#include <pthread.h>

#include <atomic>
#include <chrono>

#include "base/asynchronous_signals.h"
#include "sound/bounded_call.h"

// PortAudio's hook for its own diagnostics ("Expression ... failed" on every
// failing host call). Its shared library hides it and its headers do not
// declare it, so the library is linked from its static archive.
extern "C" void PaUtil_SetDebugPrintFunction(void (*print)(const char* text));
// The thread PortAudio's ALSA host API records the host's errors for; set by
// Pa_Initialize to its caller.
extern "C" pthread_t paUnixMainThread;

namespace {

// ALSA devices get their buffer in this many periods. The device takes frames
// and tells what it holds a period at a time, and the play thread must fill a
// block a period before the device would run dry: at 32 a period of the 0.4 s
// buffer is 12.5 ms. PortAudio's own 4 would make it 100 ms, and a sound
// server would take the frames in steps that large.
constexpr int kAlsaPeriods = 32;
// With no stream open, terminating closes the host APIs' server connections.
constexpr std::chrono::milliseconds kTerminateLimit{300};
constexpr const char* kListingClientName = "PortAudio-devices";

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void ignoreMessage(const char*) {}

// PortAudio's JACK host API sets JACK's handlers as it starts.
void quietDiagnostics() {
  snd_lib_error_set_handler(ignoreAlsaMessage);
  jack_set_error_function(ignoreMessage);
  jack_set_info_function(ignoreMessage);
  PaUtil_SetDebugPrintFunction(ignoreMessage);
}

// Whether PortAudio runs now: started, and not terminated since.
std::atomic<int> running{0};

// Starts PortAudio's host APIs. The threads they start (JACK's client's, the
// pulse plugin's as ALSA's devices are listed) take no asynchronous signal.
bool startHostApis() {
  const AsynchronousSignalsBlocked forTheirThreads;
  quietDiagnostics();
  const bool started = Pa_Initialize() == paNoError;
  quietDiagnostics();
  running.store(started ? 1 : 0, std::memory_order_relaxed);
  return started;
}

bool initialise() {
  // PortAudio's JACK client only lists the devices; the name PortAudio gives
  // its streams' clients goes to the one that plays (sound/jack_client.h).
  PaJack_SetClientName(kListingClientName);
  PaAlsa_SetNumPeriods(kAlsaPeriods);
  return startHostApis();
}

}  // namespace

bool startPortAudio() {
  static const bool started = initialise();
  return started;
}

namespace {

// Set when PortAudio may never be terminated again.
std::atomic<int> keptRunning{0};

}  // namespace

void noteAbandonedStream() {
  keptRunning.store(1, std::memory_order_relaxed);
}

void noteJackServerGone() {
  keptRunning.store(1, std::memory_order_relaxed);
}

namespace {

// Terminates PortAudio within kTerminateLimit; false when the call is left
// inside it, and nothing may call it again.
bool terminate() {
  if (!runWithin(kTerminateLimit, [] { Pa_Terminate(); })) {
    noteAbandonedStream();
    return false;
  }
  running.store(0, std::memory_order_relaxed);
  return true;
}

}  // namespace

bool stopPortAudio() {
  // Never started (the silent output lists no device), or stopped already:
  // there is nothing to close, and starting it only to stop it would load
  // and unload every host API's libraries.
  if (running.load(std::memory_order_relaxed) == 0) {
    return true;
  }
  return keptRunning.load(std::memory_order_relaxed) == 0 && terminate();
}

bool restartPortAudio() {
  if (!startPortAudio()) {
    return false;
  }
  // Pa_Terminate closes every stream still open, and would wait on one that a
  // call left hanging: with such a stream, or a JACK client whose server is
  // gone, PortAudio keeps its first start.
  if (keptRunning.load(std::memory_order_relaxed) != 0) {
    return true;
  }
  if (running.load(std::memory_order_relaxed) != 0 && !terminate()) {
    return false;
  }
  return startHostApis();
}

void recordHostErrorsOfThisThread() {
  paUnixMainThread = pthread_self();
}
