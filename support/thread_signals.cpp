/*
 * Reads each thread's name and blocked-signal mask from /proc/<pid>/task/<tid>/status and names
 * the signals a mask lets through, taking bit n - 1 of SigBlk as signal n.
 */
#include "support/thread_signals.h"

#include <string.h>

#include <csignal>
#include <filesystem>
#include <fstream>

std::vector<ThreadSignals> threadSignals(pid_t pid) {
  std::vector<ThreadSignals> threads;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  // With an error code, a process already gone yields no threads instead of an exception.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    ThreadSignals thread;
    thread.tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("Name:")) {
        // The name starts at the first character after "Name:" that is no space or tab.
        thread.name = line.substr(line.find_first_not_of(" \t", 5));
      } else if (line.starts_with("SigBlk:")) {
        // The mask is hex after the seven-character key; stoull skips the blanks before it.
        thread.blocked = std::stoull(line.substr(7), nullptr, 16);
      }
    }
    // A thread that ended while it was read is left out.
    if (status.eof() && !thread.name.empty()) {
      threads.push_back(thread);
    }
  }
  return threads;
}

std::vector<int> handledSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                              SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGTSTP, SIGCONT};
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    signals.push_back(signalNumber);
  }
  return signals;
}

bool runsWithItsMask(const ThreadSignals& thread) {
  // Bit 31 is signal 32, which only glibc's start-up mask holds off.
  return (thread.blocked >> (__SIGRTMIN - 1) & 1) == 0;
}

std::vector<int> crashSignals() {
  return {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
}

std::string letThrough(const ThreadSignals& thread, const std::vector<int>& signals) {
  std::string through;
  for (const int signalNumber : signals) {
    if ((thread.blocked >> (signalNumber - 1) & 1) != 0) {
      continue;
    }
    if (!through.empty()) {
      through += ' ';
    }
    // sigabbrev_np returns the name without its "SIG", or null when it has none; then the number
    // is written.
    if (const char* abbreviation = sigabbrev_np(signalNumber); abbreviation != nullptr) {
      through += "SIG";
      through += abbreviation;
    } else {
      through += std::to_string(signalNumber);
    }
  }
  return through;
}
