#include "support/midi_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

MidiSource::MidiSource(const std::string& name, bool physical,
                       const std::vector<std::string>& environment, const std::string& logPath)
    : name_(name) {
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ChildSetup setup;
  setup.input = input_.readEnd();
  setup.output = output_.writeEnd();
  setup.error = log;
  setup.ownProcessGroup = true;
  setup.endsWithTest = true;
  std::vector<std::string> command = {MIDI_SOURCE_PATH, name};
  if (physical) {
    command.emplace_back("--physical");
  }
  process_ = std::make_unique<ChildProcess>(command, environment, setup);
  if (log >= 0) {
    close(log);
  }
  input_.closeReadEnd();
  output_.closeWriteEnd();
  ready_ = output_.waitFor("ready\n");
}

MidiSource::~MidiSource() {
  input_.closeWriteEnd();
  process_->end();
}

void MidiSource::write(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(input_.writeEnd(), text.data(), text.size());
}

std::optional<int64_t> MidiSource::send(const std::string& hex) {
  write(hex);
  const std::string tag = " sent " + std::to_string(++sent_) + "\n";
  if (!output_.waitFor(tag)) {
    return std::nullopt;
  }
  const std::string& received = output_.received();
  const size_t at = received.find(tag);
  const size_t line = received.rfind('\n', at);
  return std::strtoll(received.c_str() + (line == std::string::npos ? 0 : line + 1), nullptr, 10);
}

bool MidiSource::waitConnected() {
  write("connected");
  return output_.waitFor("connected " + std::to_string(++connectedAsked_) + "\n");
}

void MidiSource::stream(int perSecond) {
  write("stream " + std::to_string(perSecond));
}
