#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/raw_input.h"
#include "support/child_process.h"
#include "support/pipe.h"
#include "support/pseudo_terminal.h"
#include "support/row_name.h"

namespace {

// The child's side of the pipes between the test and the child.
class ChildSide {
 public:
  ChildSide(int report, int go) : report_(report), go_(go) {}
  void say(const std::string& line) { writeAll(report_, line + "\n"); }
  void say(long long number) { say(std::to_string(number)); }
  void awaitGo() {
    char byte;
    while (read(go_, &byte, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int report_;
  int go_;
};

struct ChildInput {
  int fd;                    // becomes standard input
  int closeInChild = -1;     // e.g. the terminal's master
  bool controlling = false;  // the terminal becomes the child's controlling one
};

// A child process that runs `body` with `input` as standard input and then
// exits normally with code 0.
class ConsoleChild {
 public:
  ConsoleChild(ChildInput input, const std::function<void(ChildSide&)>& body) {
    ChildSetup setup;
    setup.input = input.fd;
    setup.closed = {report_.readEnd(), go_.writeEnd()};
    if (input.closeInChild >= 0) {
      setup.closed.push_back(input.closeInChild);
    }
    setup.newSession = input.controlling;
    setup.controllingTerminal = input.controlling ? input.fd : -1;
    process_ = std::make_unique<ChildProcess>(setup, [this, &body] {
      ChildSide side(report_.writeEnd(), go_.readEnd());
      body(side);
      return 0;
    });
    report_.closeWriteEnd();
    go_.closeReadEnd();
  }

  pid_t pid() const { return process_->pid(); }

  std::string nextLine() {
    std::string line;
    char byte;
    while (readable(report_.readEnd(), kPatienceMs) && read(report_.readEnd(), &byte, 1) == 1) {
      if (byte == '\n') {
        return line;
      }
      line += byte;
    }
    return line + "<no more lines>";
  }

  std::vector<std::string> nextLines(std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      lines.push_back(nextLine());
    }
    return lines;
  }

  void go() { writeAll(go_.writeEnd(), "g"); }

  // The wait status once the child has ended; -1 when it has not ended
  // within the patience.
  int wait() { return process_->waitStatus(kPatienceMs); }

 private:
  Pipe report_;
  Pipe go_;
  std::unique_ptr<ChildProcess> process_;
};

ChildInput onTerminal(const PseudoTerminal& terminal) {
  return {terminal.slave(), terminal.master(), true};
}

TEST(ConsoleTest, RawModeKeepsOutputProcessingAndSignals) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    consoleOpen();
    side.say("open");
    consoleReadKey();
  });
  ASSERT_EQ(child.nextLine(), "open");

  const termios raw = terminal.settings();
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & IEXTEN) << "Ctrl-V and Ctrl-O are keys";
  EXPECT_FALSE(raw.c_iflag & IXON) << "Ctrl-S and Ctrl-Q are keys";
  EXPECT_FALSE(raw.c_iflag & ICRNL) << "Enter is 13";
  EXPECT_TRUE(raw.c_oflag & OPOST);
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(describe(raw), describe(rawInputSettings(terminal.initial())))
      << "nothing else changes";

  terminal.type("q");
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// A terminal on standard input: the controlling one, or one that is not (a
// launcher's pseudo-terminal), where job control does not hold.
struct KeyTerminal {
  const char* name;
  bool controlling;
};

void PrintTo(const KeyTerminal& terminal, std::ostream* os) {
  *os << terminal.name;
}

class ConsoleKeysTest : public testing::TestWithParam<KeyTerminal> {};

TEST_P(ConsoleKeysTest, KeysArriveOneBytePerReadWithoutEnterAndUnechoed) {
  PseudoTerminal terminal;
  const ChildInput input{terminal.slave(), terminal.master(), GetParam().controlling};
  ConsoleChild child(input, [](ChildSide& side) {
    consoleOpen();
    side.say(consoleKeyWaiting(0));
    side.awaitGo();
    side.say(consoleKeyWaiting(0));
    for (int i = 0; i < 10; ++i) {
      side.say(consoleReadKey());
    }
    side.say(consoleKeyWaiting(0));
  });
  EXPECT_EQ(child.nextLine(), "0") << "nothing typed yet";
  // Two letters, the cursor-up key, Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-O, Enter,
  // and no line end.
  terminal.type("ab\x1b[A\x13\x11\x16\x0f\r");
  ASSERT_TRUE(terminal.keysReady());
  child.go();
  EXPECT_EQ(child.nextLines(12), (std::vector<std::string>{"1", "97", "98", "27", "91", "65", "19",
                                                           "17", "22", "15", "13", "0"}));
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
  EXPECT_EQ(terminal.shown(), "");
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleKeysTest,
                         testing::Values(KeyTerminal{"Controlling", true},
                                         KeyTerminal{"NotControlling", false}),
                         [](const testing::TestParamInfo<KeyTerminal>& info) {
                           return std::string(info.param.name);
                         });

TEST(ConsoleTest, KeyWaitingWaitsForAKeyUpToItsTimeout) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    consoleOpen();
    const auto start = std::chrono::steady_clock::now();
    side.say(consoleKeyWaiting(50));
    side.say(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count());
    side.say("waiting");
    side.say(consoleKeyWaiting(kPatienceMs));
    side.say(consoleReadKey());
  });
  EXPECT_EQ(child.nextLine(), "0");
  EXPECT_GE(std::stoi(child.nextLine()), 50);
  ASSERT_EQ(child.nextLine(), "waiting");
  terminal.type("k");
  EXPECT_EQ(child.nextLines(2), (std::vector<std::string>{"1", "107"}));
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
}

// The window's events and the ends of fill calls arrive on descriptors of
// their own: any one of them readable ends the wait at once, with no key,
// whether the wait has a time limit or none; a -1 among them is left out.
TEST(ConsoleTest, KeyWaitingEndsWhenAWakeDescriptorIsReadable) {
  for (const int timeoutMs : {3 * kPatienceMs, -1}) {
    for (const int readable : {0, 1}) {
      PseudoTerminal terminal;
      Pipe wakes[2];
      ConsoleChild child(onTerminal(terminal), [&wakes, timeoutMs](ChildSide& side) {
        consoleOpen();
        side.say("waiting");
        // Far longer than the test waits for the answer, or forever.
        side.say(consoleKeyWaiting(timeoutMs, {-1, wakes[0].readEnd(), wakes[1].readEnd()}));
      });
      ASSERT_EQ(child.nextLine(), "waiting");
      writeAll(wakes[readable].writeEnd(), "e");
      EXPECT_EQ(child.nextLine(), "0") << timeoutMs << " " << readable;
      EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
    }
  }
}

struct WayOut {
  const char* name;
  // Makes the child, waiting for a key, leave.
  std::function<void(PseudoTerminal&, pid_t)> leave;
  std::function<bool(int)> endedAsExpected;
};

void PrintTo(const WayOut& way, std::ostream* os) {
  *os << way.name;
}

std::function<void(PseudoTerminal&, pid_t)> typing(std::string keys) {
  return [keys](PseudoTerminal& terminal, pid_t) { terminal.type(keys); };
}

std::function<void(PseudoTerminal&, pid_t)> sending(int signalNumber) {
  return [signalNumber](PseudoTerminal&, pid_t pid) { kill(pid, signalNumber); };
}

const WayOut kWaysOut[] = {
    {"NormalEnd", typing("0"), testing::ExitedWithCode(0)},
    {"ExitOne", typing("1"), testing::ExitedWithCode(1)},
    {"Sigint", sending(SIGINT), testing::KilledBySignal(SIGINT)},
    {"CtrlC", typing("\x03"), testing::KilledBySignal(SIGINT)},
    {"Sigterm", sending(SIGTERM), testing::KilledBySignal(SIGTERM)},
    {"Sighup", sending(SIGHUP), testing::KilledBySignal(SIGHUP)},
    {"CtrlBackslash", typing("\x1c"), testing::KilledBySignal(SIGQUIT)},
    {"Sigpipe", sending(SIGPIPE), testing::KilledBySignal(SIGPIPE)},
    {"Sigabrt", sending(SIGABRT), testing::KilledBySignal(SIGABRT)},
    {"Sigusr1", sending(SIGUSR1), testing::KilledBySignal(SIGUSR1)},
    {"Sigusr2", sending(SIGUSR2), testing::KilledBySignal(SIGUSR2)},
    {"Sigalrm", sending(SIGALRM), testing::KilledBySignal(SIGALRM)},
    // A crash signal; the sanitizers keep SIGSEGV, SIGBUS and SIGFPE for
    // their own reports.
    {"Sigill", sending(SIGILL), testing::KilledBySignal(SIGILL)},
    {"Sigxcpu", sending(SIGXCPU), testing::KilledBySignal(SIGXCPU)},
    {"Sigrtmin", sending(SIGRTMIN), testing::KilledBySignal(SIGRTMIN)},
};

class ConsoleWayOutTest : public testing::TestWithParam<WayOut> {};

TEST_P(ConsoleWayOutTest, PutsTheTerminalBackExactly) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    consoleOpen();
    side.say("open");
    for (;;) {
      const int key = consoleReadKey();
      if (key == '0' || key < 0) {
        return;
      }
      if (key == '1') {
        exit(1);
      }
    }
  });
  ASSERT_EQ(child.nextLine(), "open");
  ASSERT_NE(describe(terminal.settings()), describe(terminal.initial()));

  GetParam().leave(terminal, child.pid());
  const int status = child.wait();
  EXPECT_TRUE(GetParam().endedAsExpected(status)) << "wait status " << status;
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

INSTANTIATE_TEST_SUITE_P(Ways, ConsoleWayOutTest, testing::ValuesIn(kWaysOut), RowName());

TEST(ConsoleTest, RestoreIsRepeatable) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    consoleOpen();
    consoleRestore();
    consoleRestore();
    side.say("restored");
    side.awaitGo();
  });
  ASSERT_EQ(child.nextLine(), "restored");
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
  child.go();
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
}

// Ctrl-Z puts the terminal back before the process stops; a process group
// that nothing could continue (this child leads its own session) is not
// stopped, and the terminal is raw again at once.
TEST(ConsoleTest, CtrlZWhereNothingCouldContinueGoesOnRaw) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    consoleOpen();
    side.say("open");
    side.say(consoleReadKey());
    side.awaitGo();
  });
  ASSERT_EQ(child.nextLine(), "open");
  const std::string raw = describe(terminal.settings());
  terminal.type("\x1a");
  terminal.type("k");
  EXPECT_EQ(child.nextLine(), "107");
  EXPECT_EQ(describe(terminal.settings()), raw);
  child.go();
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

TEST(ConsoleTest, ASignalStartedIgnoredStaysIgnored) {
  PseudoTerminal terminal;
  ConsoleChild child(onTerminal(terminal), [](ChildSide& side) {
    signal(SIGHUP, SIG_IGN);
    consoleOpen();
    struct sigaction hangUp {};
    sigaction(SIGHUP, nullptr, &hangUp);
    side.say(hangUp.sa_handler == SIG_IGN ? "ignored" : "handled");
  });
  EXPECT_EQ(child.nextLine(), "ignored");
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// With its own SIGINT handler in place, SDL installs none that would only
// queue a quit event: Ctrl-C ends the program whatever standard input is.
TEST(ConsoleTest, ReadsAPipeAllTheSame) {
  Pipe keys;
  writeAll(keys.writeEnd(), "xyz");
  keys.closeWriteEnd();
  ConsoleChild child({keys.readEnd()}, [](ChildSide& side) {
    consoleOpen();
    struct sigaction interrupt {};
    sigaction(SIGINT, nullptr, &interrupt);
    side.say(interrupt.sa_handler == SIG_DFL ? "no handler" : "handled");
    side.say(consoleKeyWaiting(0));
    for (int i = 0; i < 5; ++i) {
      side.say(consoleReadKey());
    }
    side.say(consoleKeyWaiting(0));
  });
  EXPECT_EQ(child.nextLines(8),
            (std::vector<std::string>{"handled", "1", "120", "121", "122", "-1", "-1", "0"}));
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
}

TEST(ConsoleTest, EachLinePrintedReachesAPipeAtOnce) {
  PseudoTerminal terminal;
  Pipe output;
  ConsoleChild child(onTerminal(terminal), [&output](ChildSide& side) {
    // A stdout not used yet, as at the start of the program: the test
    // process has printed to it before.
    dup2(output.writeEnd(), 1);
    if (freopen(nullptr, "w", stdout) == nullptr) {
      side.say("freopen");
    }
    consoleOpen();
    printf("status\n");
    side.say("printed");
    side.awaitGo();
  });
  output.closeWriteEnd();
  ASSERT_EQ(child.nextLine(), "printed");
  ASSERT_TRUE(readable(output.readEnd(), kPatienceMs));
  char line[16] = {};
  EXPECT_EQ(read(output.readEnd(), line, sizeof line - 1), 7);
  EXPECT_STREQ(line, "status\n");
  child.go();
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
}

// Standard inputs that can give no key any more, though not at their end.
struct DeadInput {
  const char* name;
  std::function<ChildInput(PseudoTerminal&)> make;
  // Run once the child waits for a key.
  std::function<void(PseudoTerminal&)> kill;
};

void PrintTo(const DeadInput& input, std::ostream* os) {
  *os << input.name;
}

const DeadInput kDeadInputs[] = {
    // A hung-up terminal that is the controlling one would send SIGHUP, which
    // the child ignores (nohup); its reads then find the end of input.
    {"HungUpControllingTerminal", [](PseudoTerminal& terminal) { return onTerminal(terminal); },
     [](PseudoTerminal& terminal) { terminal.hangUp(); }},
    // Not the controlling terminal: no SIGHUP, and reads fail (EIO).
    {"HungUpOtherTerminal",
     [](PseudoTerminal& terminal) {
       return ChildInput{terminal.slave(), terminal.master(), false};
     },
     [](PseudoTerminal& terminal) { terminal.hangUp(); }},
    {"ReadFails",
     [](PseudoTerminal&) { return ChildInput{open("/dev/null", O_WRONLY | O_CLOEXEC)}; },
     [](PseudoTerminal&) {}},
};

class ConsoleDeadInputTest : public testing::TestWithParam<DeadInput> {};

TEST_P(ConsoleDeadInputTest, EndsTheProcessAsAHangUpWouldEvenWithSighupIgnored) {
  PseudoTerminal terminal;
  ConsoleChild child(GetParam().make(terminal), [](ChildSide& side) {
    signal(SIGHUP, SIG_IGN);
    consoleOpen();
    side.say("open");
    for (;;) {
      consoleKeyWaiting(kPatienceMs);
      side.say(consoleReadKey());
    }
  });
  ASSERT_EQ(child.nextLine(), "open");
  GetParam().kill(terminal);
  const int status = child.wait();
  EXPECT_TRUE(testing::KilledBySignal(SIGHUP)(status)) << "wait status " << status;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConsoleDeadInputTest, testing::ValuesIn(kDeadInputs), RowName());

// Standard inputs that have reached their end.
struct EndedInput {
  const char* name;
  std::function<ChildInput(Pipe&, PseudoTerminal&)> make;
  // Run once the child has opened the console.
  std::function<void(Pipe&, PseudoTerminal&)> end;
};

void PrintTo(const EndedInput& input, std::ostream* os) {
  *os << input.name;
}

const EndedInput kEndedInputs[] = {
    {"ClosedPipe",
     [](Pipe& pipe, PseudoTerminal&) {
       return ChildInput{pipe.readEnd(), pipe.writeEnd()};
     },
     [](Pipe& pipe, PseudoTerminal&) { pipe.closeWriteEnd(); }},
    {"DevNull",
     [](Pipe&, PseudoTerminal&) { return ChildInput{open("/dev/null", O_RDONLY | O_CLOEXEC)}; },
     [](Pipe&, PseudoTerminal&) {}},
};

class ConsoleEndOfInputTest : public testing::TestWithParam<EndedInput> {};

TEST_P(ConsoleEndOfInputTest, NoKeysAndKeyWaitingStillWaits) {
  constexpr int kCalls = 50;
  Pipe pipe;
  PseudoTerminal terminal;
  ConsoleChild child(GetParam().make(pipe, terminal), [](ChildSide& side) {
    consoleOpen();
    side.say("open");
    side.awaitGo();
    side.say(consoleReadKey());
    int waiting = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      waiting += consoleKeyWaiting(1);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    side.say(waiting);
    side.say(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    side.say(consoleReadKey());
  });
  ASSERT_EQ(child.nextLine(), "open");
  GetParam().end(pipe, terminal);
  child.go();
  EXPECT_EQ(child.nextLine(), "-1");
  EXPECT_EQ(child.nextLine(), "0") << "no key waiting at the end of input";
  EXPECT_GE(std::stoi(child.nextLine()), kCalls) << "each call waits its 1 ms";
  EXPECT_EQ(child.nextLine(), "-1");
  EXPECT_TRUE(testing::ExitedWithCode(0)(child.wait()));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConsoleEndOfInputTest, testing::ValuesIn(kEndedInputs), RowName());

}  // namespace
