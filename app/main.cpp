#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_keys.h"
#include "app/command_line.h"
#include "app/lost_sound.h"
#include "app/midi_input.h"
#include "app/playback.h"
#include "app/recording.h"
#include "app/window.h"
#include "app/window_display.h"
#include "app/window_events.h"
#include "console/console.h"
#include "console/output.h"
#include "console/screen.h"
#include "console/signals.h"
#include "console/standard_streams.h"
#include "sound/client_name.h"
#include "sound/fill_events.h"
#include "sound/pause.h"
#include "sound_setup/setup_sound.h"
#include "synth/voice.h"

namespace {

// The longest a pass waits when it has nothing to wake it (no stream signal,
// or a window connection that cannot be waited on): far inside one 186 ms
// block, and rare enough to cost little CPU time.
constexpr int kPassWaitMs = 20;

// How long the next pass may wait: not at all after posting the auto-play
// event, which the next pump takes.
int passWaitMs(bool autoPlayPosted, int windowFd, int fillFd) {
  if (autoPlayPosted) {
    return 0;
  }
  const bool windowWakes = windowFd >= 0 || !windowHasConnection();
  return windowWakes && fillFd >= 0 ? -1 : kPassWaitMs;
}

void printHelp() {
  std::printf("[aqzs edrftg yhujik olpm our] modifier les trucs \n");
  std::printf("[+-] change type OSC1 [7894] le type des LFO1234\n");
  std::printf("[wxcvbn,;] pour les notes (foireuxmaismarche)\n");
}

// Plays until the user quits: "." on the console, or Escape or the close
// button in the window. Each pass waits for a key, a window event, the end
// of a fill call (the gate closes only inside a fill) or MIDI, applies what
// MIDI brought, then runs the auto-play check, so that the gate a MIDI
// note-off closes is answered in the same pass. Ctrl-Z stops the sound and
// closes the MIDI input before the process stops, and starts them again when
// the process goes on.
void play() {
  const int stopFd = deferConsoleStops();
  for (;;) {
    if (takeConsoleStop()) {
      fsoundPauseStreams();
      pauseMidi();
      consoleStopNow();
      resumeMidi();
      fsoundResumeStreams();
    }
    if (!pumpWindowEvents()) {
      return;
    }
    fsoundTakeFillEvents();
    takeMidi();
    const bool posted = autoPlayCheck();
    reportLostSound();
    reportRecording();
    const int windowFd = windowEventFd();
    const int fillFd = fsoundFillEventFd();
    if (!consoleKeyWaiting(passWaitMs(posted, windowFd, fillFd),
                           {windowFd, fillFd, stopFd, midiWakeFd()})) {
      continue;
    }
    const int key = consoleReadKey();
    if (key < 0) {
      continue;  // end of input: no more keys
    }
    handleCommandKey(static_cast<unsigned char>(key));
    if (key == '.') {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file.
  if (!openClosedStandardStreams()) {
    return 1;
  }
  const CommandLine commandLine = parseCommandLine(argc, argv);
  switch (commandLine.action) {
    case CommandLine::Action::help:
      std::fputs(commandLineUsage(), stdout);
      return 0;
    case CommandLine::Action::version:
      std::printf("synth %s\n", SYNTH_VERSION);
      return 0;
    case CommandLine::Action::error:
      std::fprintf(stderr, "synth: %s\nTry 'synth --help' for more information.\n",
                   commandLine.error.c_str());
      return 2;
    case CommandLine::Action::play:
      break;
  }
  // A take that cannot be written ends the program before anything plays.
  const bool recording = !commandLine.recordPath.empty();
  if (recording && !startRecording(commandLine.recordPath)) {
    return 1;
  }

  // The terminal's handlers go in before SDL starts, which then leaves them be.
  consoleOpen();
  osc1WaveSel = 0;
  note = 58;
  // The sound library's JACK client and its ports carry the program's name.
  fsoundSetClientName("synth");
  // A sound library that did not start ends the program here, its reason
  // the last thing on the console.
  const SoundSetup setup = setupSound();
  int exitCode = 0;
  if (setup == SoundSetup::failed) {
    return 1;
  }
  if (setup == SoundSetup::ready) {
    openWindow();
    consoleClearScreen();
    printHelp();
    if (recording) {
      std::printf("Recording to %s\n", commandLine.recordPath.c_str());
    }
    createVoice();
    startPlayback();
    consoleOutputStart();
    // After the sound, whose JACK client, when it has one, opens first.
    if (commandLine.midi && !startMidi(commandLine.midiSource, commandLine.midiChannel)) {
      std::fprintf(stderr, "synth: cannot start the MIDI input: out of threads or descriptors\n");
      exitCode = 1;
    } else {
      play();
    }
  }

  // Every way out the user asks for ends here: the MIDI input, the stream
  // and the sound library closed, the take closed, the lost sound summed up,
  // the terminal put back.
  stopMidi();
  stopPlayback();
  stopRecording();
  reportRecording();
  reportLostSoundSummary();
  reportRecordingSummary();
  consoleRestore();
  return exitCode;
}
