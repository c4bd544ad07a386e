// A JACK client for the tests and benches that plays MIDI into the graph:
//
//   midi_source NAME [--physical]
//
// registers the MIDI output port NAME:out (with --physical flagged as a
// device's port, as a MIDI keyboard's is) and prints "ready" once it is
// active. Each line on its standard input is then one of:
//   90 4a 40        an event, in hex, sent at the start of the next period
//                   (or several, "b0 07 64, 90 4a 40"); once sent, "T sent K"
//                   is printed: T the steady clock's nanoseconds at the start
//                   of the callback of the period that took the last of them,
//                   K the count of lines sent so far
//   connected       waits until the port is connected in the graph JACK
//                   plays (an event sent before may find no connection
//                   yet), then prints "connected K", K the count of such
//                   lines
//   stream N        from now on N events a second without end: note-ons and
//                   note-offs of ever other notes, modulation wheel moves and
//                   program changes, in turn
// It ends at the end of its input.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "midi/record_ring.h"

namespace {

struct Event {
  uint8_t bytes[3];
  uint8_t size;
};

struct Source {
  jack_port_t* port = nullptr;
  RecordRing<Event> events{256};
  RecordRing<int64_t> sentTimes{256};
  std::atomic<int32_t> perSecond{0};
  double rate = 44100.0;
  double streamDue = 0.0;  // frames to the next streamed event
  uint32_t streamed = 0;
};

// The streamed events in turn: a note on, its note off, the wheel, and now
// and then a program change.
Event streamEvent(uint32_t k) {
  const auto note = static_cast<uint8_t>(48 + (k / 4) % 24);
  switch (k % 4) {
    case 0:
      return {{0x90, note, 100}, 3};
    case 1:
      return {{0x80, note, 0}, 3};
    case 2:
      return {{0xB0, 1, static_cast<uint8_t>(k % 128)}, 3};
    default:
      return k % 64 == 3 ? Event{{0xC0, static_cast<uint8_t>(k % 5), 0}, 2}
                         : Event{{0xB0, 7, static_cast<uint8_t>(64 + k % 64)}, 3};
  }
}

int process(jack_nframes_t frames, void* arg) {
  Source& s = *static_cast<Source*>(arg);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  void* buffer = jack_port_get_buffer(s.port, frames);
  jack_midi_clear_buffer(buffer);
  while (const auto event = s.events.pop()) {
    jack_midi_event_write(buffer, 0, event->bytes, event->size);
    s.sentTimes.push(now);
  }
  const int32_t perSecond = s.perSecond.load(std::memory_order_relaxed);
  if (perSecond > 0) {
    const double step = s.rate / perSecond;
    while (s.streamDue < frames) {
      const Event e = streamEvent(s.streamed++);
      jack_midi_event_write(buffer, static_cast<jack_nframes_t>(s.streamDue), e.bytes, e.size);
      s.streamDue += step;
    }
    s.streamDue -= frames;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: midi_source NAME [--physical]\n");
    return 2;
  }
  const bool physical = argc > 2 && std::strcmp(argv[2], "--physical") == 0;
  jack_status_t status{};
  jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "midi_source: no JACK server (status 0x%x)\n", status);
    return 1;
  }
  Source source;
  source.rate = jack_get_sample_rate(client);
  const unsigned long flags =
      JackPortIsOutput | JackPortIsTerminal | (physical ? JackPortIsPhysical : 0);
  source.port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, flags, 0);
  if (source.port == nullptr || jack_set_process_callback(client, process, &source) != 0 ||
      jack_activate(client) != 0) {
    std::fprintf(stderr, "midi_source: the server refused the port\n");
    jack_client_close(client);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::string line;
  int sent = 0;
  int connected = 0;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.empty()) {
      continue;
    }
    if (first == "connected") {
      while (jack_port_connected(source.port) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::printf("connected %d\n", ++connected);
      std::fflush(stdout);
      continue;
    }
    if (first == "stream") {
      int32_t perSecond = 0;
      words >> perSecond;
      source.perSecond.store(perSecond, std::memory_order_relaxed);
      continue;
    }
    std::istringstream events(line);
    int pushed = 0;
    for (std::string text; std::getline(events, text, ',');) {
      std::istringstream bytes(text);
      Event event{{0, 0, 0}, 0};
      for (std::string hex; event.size < 3 && bytes >> hex;) {
        event.bytes[event.size++] = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
      }
      if (event.size > 0 && source.events.push(event)) {
        ++pushed;
      }
    }
    if (pushed == 0) {
      continue;
    }
    int64_t last = 0;
    while (pushed > 0) {
      if (const auto time = source.sentTimes.pop()) {
        last = *time;
        --pushed;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::printf("%lld sent %d\n", static_cast<long long>(last), ++sent);
    std::fflush(stdout);
  }
  jack_client_close(client);
  return 0;
}
