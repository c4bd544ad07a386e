#include "app/command_line.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kRecordOption = "--record";

CommandLine refuse(std::string why) {
  return {CommandLine::Action::error, {}, std::move(why)};
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      return {CommandLine::Action::help, {}, {}};
    }
    if (argument == "--version") {
      return {CommandLine::Action::version, {}, {}};
    }
    std::string_view path;
    if (argument == kRecordOption) {
      if (i + 1 >= argc) {
        return refuse("option '--record' needs a FILE");
      }
      path = argv[++i];
    } else if (argument.starts_with(std::string(kRecordOption) + "=")) {
      path = argument.substr(kRecordOption.size() + 1);
    } else if (argument.starts_with("-")) {
      return refuse("unknown option '" + std::string(argument) + "'");
    } else {
      return refuse("unexpected argument '" + std::string(argument) + "'");
    }
    if (path.empty()) {
      return refuse("option '--record' needs a FILE");
    }
    if (!line.recordPath.empty()) {
      return refuse("option '--record' given twice");
    }
    line.recordPath = path;
  }
  return line;
}

const char* commandLineUsage() {
  return "Usage: synth [OPTION]...\n"
         "A real-time synthesizer played from the terminal's keys; its scope shows in a window.\n"
         "\n"
         "  --record FILE  record what plays into FILE; .wav or .flac\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "At start it asks for the sound output and its driver; then every key is a command\n"
         "and '.' quits. See synth(1).\n";
}
