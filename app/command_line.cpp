/*
 * Reads argv left to right into a CommandLine. The first --help or --version returns at once and
 * drops the options read before it. Any refusal returns Action::error with the reason. Each option
 * may come only once, and the rule that --midi-channel needs --midi is checked only after the
 * loop.
 */
#include "app/command_line.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kRecordOption = "--record";
constexpr std::string_view kMidiOption = "--midi";
constexpr std::string_view kChannelOption = "--midi-channel";

// Starts from a default CommandLine, so help, version and error carry no record path or MIDI
// settings.
CommandLine only(CommandLine::Action action, std::string why = {}) {
  CommandLine line;
  line.action = action;
  line.error = std::move(why);
  return line;
}

CommandLine refuse(std::string why) {
  return only(CommandLine::Action::error, std::move(why));
}

// The value of option `name` at argv[i]: after its "=", or the next
// argument (i then moves past it); nothing when this is not that option.
// `given` tells whether a value came at all.
bool optionValue(std::string_view name, int argc, char** argv, int& i, std::string_view& value,
                 bool& given) {
  const std::string_view argument = argv[i];
  if (argument == name) {
    // When the option is the last argument, given stays false and i does not move.
    given = i + 1 < argc;
    value = given ? argv[++i] : std::string_view{};
    return true;
  }
  // The '=' check keeps "--recordx" from counting as --record, and keeps "--midi-channel" from
  // matching "--midi".
  if (argument.starts_with(name) && argument.substr(name.size()).starts_with("=")) {
    given = true;
    value = argument.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool channelGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      return only(CommandLine::Action::help);
    }
    if (argument == "--version") {
      return only(CommandLine::Action::version);
    }
    std::string_view value;
    bool given = false;
    if (optionValue(kRecordOption, argc, argv, i, value, given)) {
      // An empty value covers both "--record" at the end of the line and "--record=".
      if (value.empty()) {
        return refuse("option '--record' needs a FILE");
      }
      // A non-empty recordPath means an earlier --record was already taken.
      if (!line.recordPath.empty()) {
        return refuse("option '--record' given twice");
      }
      line.recordPath = value;
    } else if (argument == kMidiOption || argument.starts_with(std::string(kMidiOption) + "=")) {
      if (line.midi) {
        return refuse("option '--midi' given twice");
      }
      line.midi = true;
      if (argument != kMidiOption) {
        line.midiSource = argument.substr(kMidiOption.size() + 1);
        if (line.midiSource.empty()) {
          return refuse("option '--midi=' needs a PORT");
        }
      }
    } else if (optionValue(kChannelOption, argc, argv, i, value, given)) {
      int channel = 0;
      // from_chars has to use up the whole value: "3x" stops at 'x' and is refused, and an empty
      // value fails to parse.
      const auto [end, failure] =
          std::from_chars(value.data(), value.data() + value.size(), channel);
      if (!given || failure != std::errc{} || end != value.data() + value.size() || channel < 1 ||
          channel > 16) {
        return refuse("option '--midi-channel' needs a channel from 1 to 16");
      }
      if (channelGiven) {
        return refuse("option '--midi-channel' given twice");
      }
      channelGiven = true;
      line.midiChannel = channel;
    } else if (argument.starts_with("-")) {
      return refuse("unknown option '" + std::string(argument) + "'");
    } else {
      return refuse("unexpected argument '" + std::string(argument) + "'");
    }
  }
  // Checked after the loop, so "--midi-channel 3 --midi" is accepted.
  if (channelGiven && !line.midi) {
    return refuse("option '--midi-channel' needs '--midi'");
  }
  return line;
}

const char* commandLineUsage() {
  return "Usage: synth [OPTION]...\n"
         "A real-time synthesizer played from the terminal's keys; its scope shows in a window.\n"
         "\n"
         "  --record FILE       record what plays into FILE; .wav or .flac\n"
         "  --midi              play MIDI from every physical JACK MIDI port\n"
         "  --midi=PORT         play MIDI from the JACK port PORT, e.g. --midi=midiseq:out\n"
         "  --midi-channel N    play only MIDI channel N, 1 to 16 (with --midi)\n"
         "  -h, --help          show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "At start it asks for the sound output and its driver; then every key is a command\n"
         "and '.' quits. See synth(1).\n";
}
