/*
 * Holds the program's one MIDI input on the main thread. startMidi creates it, and it stays null
 * when starting fails, so each entry point then does nothing or returns -1. takeMidi prints the
 * input's notices first, then turns each message into a command applied as the keys apply theirs.
 * It also paces the status report and the line about dropped messages.
 */
#include "app/midi_input.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/command_keys.h"
#include "app/loss_pacing.h"
#include "app/report_pacing.h"
#include "midi/jack_midi_input.h"
#include "midi/midi_interpreter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every way out waits for these in turn and ends within a second.
constexpr std::chrono::milliseconds kPauseLimit{300};
constexpr std::chrono::milliseconds kStopLimit{300};

// Bundles the input with its interpreter, its two pacers, and the source and channel that are
// shown when it starts playing.
struct Midi {
  JackMidiInput input;
  MidiInterpreter interpreter;
  ReportPacing report;
  LossPacing drops;
  std::string source;
  int channel = 0;
};

std::unique_ptr<Midi> midi;

void print(const MidiNotice& notice) {
  switch (notice.kind) {
    case MidiNotice::Kind::playing: {
      const std::string from = midi->source.empty() ? "every physical MIDI port" : midi->source;
      const std::string on =
          midi->channel == 0 ? "every channel" : "channel " + std::to_string(midi->channel);
      std::printf("MIDI: input %s, from %s, %s\n", notice.text, from.c_str(), on.c_str());
      break;
    }
    case MidiNotice::Kind::noServer:
      std::printf("MIDI: no JACK server: %s; the keys play, and MIDI starts with a server\n",
                  notice.text);
      break;
    case MidiNotice::Kind::connected:
      std::printf("MIDI: connected %s\n", notice.text);
      break;
    case MidiNotice::Kind::lost:
      // The held notes are forgotten when the server goes away, as pauseMidi does on a stop.
      midi->interpreter.forgetHeldNotes();
      std::printf("MIDI lost: the JACK server went away\n");
      break;
    case MidiNotice::Kind::back:
      std::printf("MIDI back after %d s\n", notice.seconds);
      break;
  }
}

}  // namespace

bool startMidi(const std::string& source, int channel) {
  midi = std::make_unique<Midi>();
  midi->source = source;
  midi->channel = channel;
  // On failure the bundle is freed, so the other functions see no MIDI.
  if (!midi->input.start({source, channel})) {
    midi.reset();
    return false;
  }
  return true;
}

int midiWakeFd() {
  return midi ? midi->input.wakeFd() : -1;
}

void takeMidi() {
  if (!midi) {
    return;
  }
  midi->input.takeWake();
  while (const auto notice = midi->input.nextNotice()) {
    print(*notice);
  }
  // One time is taken for the whole batch, so every command in it is paced from the same instant.
  const Clock::time_point now = Clock::now();
  while (const auto message = midi->input.nextMessage()) {
    const MidiCommand command = midi->interpreter.take(*message);
    if (command.kind != MidiCommand::Kind::none) {
      applyMidiCommand(command);
      // Only controllers are paced: after a report at 0 ms, controllers at 30 and 60 ms make one
      // report due at 100 ms.
      midi->report.changed(command.kind == MidiCommand::Kind::control, now);
    }
  }
  // The count is a running total, so a line prints at its first rise and then at most every 10 s
  // while it grows.
  const uint32_t dropped = midi->input.droppedMessages();
  if (midi->drops.due(dropped, now)) {
    std::printf("MIDI: %u messages dropped so far: the program fell behind\n", dropped);
  }
  if (midi->report.due(now)) {
    printCommandStatus();
  }
}

int midiWaitMs() {
  if (!midi) {
    return -1;
  }
  const auto wait = midi->report.waitFor(Clock::now());
  if (!wait) {
    return -1;
  }
  // Rounded up, so a wait of 0.4 ms becomes 1 ms and the pass does not wake before the report is
  // due.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
}

void pauseMidi() {
  if (midi) {
    midi->input.pause(kPauseLimit);
    midi->interpreter.forgetHeldNotes();
  }
}

void resumeMidi() {
  if (midi) {
    midi->input.resume();
  }
}

void stopMidi() {
  if (midi) {
    midi->input.stop(kStopLimit);
  }
}
