/*
 * Runs setupSound() in a child process for each case, with the keys written to its standard input
 * and then the end of input. Standard output and standard error are read together from one pipe,
 * and the fake library's call log comes through a third pipe, written when the child exits. The
 * printed text, the exit code and the Set/Init commands are then compared with a table. The table
 * covers the version check, what each key chooses, the naming of the output in force, ignored
 * keys, driver choice, escape and end of input, and Init failure. Two further tests follow
 * GetNumDrivers being asked again while the menu is listed and used.
 */
#include "sound_setup/setup_sound.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pseudo_terminal.h"
#include "support/row_name.h"
#include "tests/sound_setup/fake_fsound.h"

namespace {

// 57 dashes, as setupSound prints them around each menu heading.
const std::string kSeparator = std::string(57, '-') + "\n";
const std::string kPrompt = "Press a corresponding number or ESC to quit\n";
// Printed first, once the version is accepted. The rows show key 1 setting output 2, key 2 output
// 1, key 3 output 7 and key 4 output 0.
const std::string kOutputMenu = kSeparator + "Output Type\n" + kSeparator + "1 - Direct Sound\n" +
                                "2 - Windows Multimedia Waveout\n" + "3 - ASIO\n" +
                                "4 - NoSound\n" + kSeparator + kPrompt;
const std::string kVersionRefused =
    "Error : You are using the wrong DLL version!  You should be using FMOD 3.74\n";
// The last command of every dialogue that ends ready.
const std::string kInit = "Init(44100, 32, 0)";

// What an empty driver list says, chosen by the output in force: 2 gives ALSA, 1 OSS and 7 JACK,
// and any other the generic kNoDriver.
const std::string kNoAlsaDevice =
    "No ALSA device found: check the sound card, or start PulseAudio or PipeWire; or press ESC "
    "and start again with another output.\n";
const std::string kNoOssDevice =
    "No OSS device found (/dev/dsp): load the snd-pcm-oss module or start osspd; or press ESC "
    "and start again with another output.\n";
const std::string kNoJackServer =
    "No JACK server found: start one (jackd, or PipeWire with pipewire-jack); or press ESC and "
    "start again with another output.\n";
const std::string kNoDriver =
    "No driver found for this output: press ESC and start again with another output.\n";

// The driver menu; an empty list shows `noDriver` in its place.
std::string driverMenu(const std::string& outputName, const std::vector<std::string>& drivers,
                       const std::string& noDriver = kNoDriver) {
  // Drivers are numbered from 1, so driverMenu("ASIO", {}, kNoJackServer) lists nothing and shows
  // the JACK message between the separators.
  std::string menu = kSeparator + outputName + " Driver list\n" + kSeparator;
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    menu += std::to_string(i + 1) + " - " + drivers[i] + "\n";
  }
  if (drivers.empty()) {
    menu += noDriver;
  }
  return menu + kSeparator + kPrompt;
}

// deviceNames(3) gives "Device 1" to "Device 3", the same names withDrivers scripts, so the
// expected menu matches what is printed.
std::vector<std::string> deviceNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    names.push_back("Device " + std::to_string(i));
  }
  return names;
}

// A single count that then repeats, so the count never changes during the dialogue.
FakeSound withDrivers(int count) {
  FakeSound script;
  script.driverCounts = {count};
  script.driverNames = deviceNames(count);
  return script;
}

FakeSound withVersion(float version) {
  FakeSound script;
  script.version = version;
  return script;
}

// The driver menu's heading follows this code, not the key pressed.
FakeSound reportingOutput(int code) {
  FakeSound script;
  script.reportedOutput = code;
  return script;
}

FakeSound failingInit(int error) {
  FakeSound script;
  script.initSucceeds = false;
  script.error = error;
  return script;
}

// The exit codes of a child whose setupSound() returned ready, failed or left.
constexpr int kReadyCode = 77;
// Distinct codes, so a child that exits in any other way, or is killed, matches none of ready(),
// failed() and left().
constexpr int kFailedCode = 78;
constexpr int kLeftCode = 79;

struct Dialogue {
  std::string output;
  std::vector<std::string> calls;
  int status = 0;  // as waitpid gives it

  bool ready() const { return WIFEXITED(status) && WEXITSTATUS(status) == kReadyCode; }
  bool failed() const { return WIFEXITED(status) && WEXITSTATUS(status) == kFailedCode; }
  bool left() const { return WIFEXITED(status) && WEXITSTATUS(status) == kLeftCode; }

  // The calls that change the library: SetOutput, SetDriver, Init.
  std::vector<std::string> commands() const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // GetVersion, GetOutput, GetNumDrivers, GetDriverName and GetError are left out, so the rows
      // can list only what was chosen.
      if (call.starts_with("Set") || call.starts_with("Init")) {
        found.push_back(call);
      }
    }
    return found;
  }
};

// A global, because the handler registered with atexit takes no arguments.
int callLogFd = -1;

// Runs at the child's exit, so the log holds every call made up to then. It writes again after a
// partial write and gives up on an error, which leaves a short log for the test to catch.
void writeCallLog() {
  std::string log;
  for (const std::string& call : fakeSound.calls) {
    log += call + "\n";
  }
  for (std::size_t done = 0; done < log.size();) {
    const ssize_t count = write(callLogFd, log.data() + done, log.size() - done);
    if (count <= 0) {
      return;
    }
    done += count;
  }
}

// Reads every fd to its end.
std::vector<std::string> readToEnd(const std::vector<int>& fds) {
  // Both fds are polled together, so the child cannot block on one full pipe while the other is
  // being read. A read of 0 or an error ends an fd, which is set to -1 so that poll ignores it.
  // Ten seconds with nothing to read counts as a hang.
  std::vector<std::string> texts(fds.size());
  std::vector<pollfd> open;
  for (const int fd : fds) {
    open.push_back({fd, POLLIN, 0});
  }
  std::size_t ended = 0;
  while (ended < fds.size()) {
    if (poll(open.data(), open.size(), 10000) <= 0) {
      ADD_FAILURE() << "the dialogue hangs";
      break;
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (open[i].fd < 0 || open[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t count = read(open[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        texts[i].append(buffer, count);
      } else {
        open[i].fd = -1;
        ++ended;
      }
    }
  }
  return texts;
}

// Only lines ending in '\n' are kept; the call log ends every call with one.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Runs setupSound() in a child process against `script`, with `keys` and then
// the end of input on standard input.
Dialogue runDialogue(const FakeSound& script, const std::string& keys) {
  int input[2], output[2], log[2];
  if (pipe(input) != 0 || pipe(output) != 0 || pipe(log) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  // The keys fit in the pipe's buffer.
  EXPECT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  // Closing the write end here lets the child see the end of input right after the keys, which the
  // end-of-input rows rely on.
  close(input[1]);

  ChildSetup setup;
  setup.input = input[0];
  // Both streams into one pipe, as on a terminal: a failure's reason goes to
  // standard error.
  setup.output = output[1];
  // Standard error goes into the same pipe as standard output, so an error's text falls in order
  // within the expected output.
  setup.error = output[1];
  // The child closes the parent's read ends, so that only the parent holds them.
  setup.closed = {output[0], log[0]};
  // In the child: the log fd is set and the script copied into the global before the handler is
  // registered and setupSound() runs.
  ChildProcess child(setup, [&] {
    callLogFd = log[1];
    fakeSound = script;
    atexit(writeCallLog);
    const SoundSetup result = setupSound();
    return result == SoundSetup::ready    ? kReadyCode
           : result == SoundSetup::failed ? kFailedCode
                                          : kLeftCode;
  });
  // The parent closes its copies of the child's ends; otherwise read() would never see the end of
  // the pipe, and readToEnd would wait until poll timed out.
  close(input[0]);
  close(output[1]);
  close(log[1]);

  // Read to the end before waiting, so the child never blocks writing into a full pipe while the
  // parent waits for it.
  const std::vector<std::string> texts = readToEnd({output[0], log[0]});
  close(output[0]);
  close(log[0]);
  Dialogue dialogue;
  dialogue.output = texts[0];
  dialogue.calls = splitLines(texts[1]);
  dialogue.status = child.waitStatus(kPatienceMs);
  return dialogue;
}

// How a row expects the child to end, checked against Dialogue's predicates.
enum class End { kReady, kFailed, kLeft };

struct DialogueCase {
  const char* name;
  FakeSound script;
  std::string keys;
  std::string output;
  End end;
  std::vector<std::string> commands;
};

// Prints only the row's name, so gtest does not dump the whole script in its messages.
void PrintTo(const DialogueCase& row, std::ostream* os) {
  *os << row.name;
}

// Every byte with the high bit set, as char; these are negative where char is signed.
std::string allBytesFrom128() {
  std::string bytes;
  for (int byte = 128; byte <= 255; ++byte) {
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Driver keys count from '1', so ':' is driver 9. In "440:3", with 3 drivers, '4' (driver 3), '0'
// (−1) and ':' (9) are out of range and ignored, and '3' sets driver 2. Extra keys after a final
// step are never read, as in "4111". A version below 3.74, or NaN, is refused before any menu and
// without commands.
std::vector<DialogueCase> dialogueCases() {
  const std::vector<std::string> defaultDriver = {"Default device"};
  // Key 4 sets output 0 and key 1 sets driver 0, followed by Init.
  const std::vector<std::string> chooseNoSound = {"SetOutput(0)", "SetDriver(0)", kInit};
  return {
      {"Version373Refused", withVersion(3.73f), "41", kVersionRefused, End::kFailed, {}},
      {"VersionNaNRefused",
       withVersion(std::numeric_limits<float>::quiet_NaN()),
       "41",
       kVersionRefused,
       End::kFailed,
       {}},
      {"VersionJustBelow374Refused",
       withVersion(std::nextafter(3.74f, 0.0f)),
       "41",
       kVersionRefused,
       End::kFailed,
       {}},
      {"Version374Accepted", withVersion(3.74f), "41",
       kOutputMenu + driverMenu("NoSound", defaultDriver), End::kReady, chooseNoSound},
      {"Key1SelectsDirectSound",
       {},
       "11",
       kOutputMenu + driverMenu("Direct Sound", defaultDriver),
       End::kReady,
       {"SetOutput(2)", "SetDriver(0)", kInit}},
      {"Key2SelectsWaveout",
       {},
       "21",
       kOutputMenu + driverMenu("Windows Multimedia Waveout", defaultDriver),
       End::kReady,
       {"SetOutput(1)", "SetDriver(0)", kInit}},
      {"Key3SelectsAsio",
       {},
       "31",
       kOutputMenu + driverMenu("ASIO", defaultDriver),
       End::kReady,
       {"SetOutput(7)", "SetDriver(0)", kInit}},
      {"Output4Named", reportingOutput(4), "41",
       kOutputMenu + driverMenu("Open Sound System", defaultDriver), End::kReady, chooseNoSound},
      {"Output5Named", reportingOutput(5), "41",
       kOutputMenu + driverMenu("Enlightment Sound Daemon", defaultDriver), End::kReady,
       chooseNoSound},
      {"Output6Named", reportingOutput(6), "41", kOutputMenu + driverMenu("Alsa", defaultDriver),
       End::kReady, chooseNoSound},
      {"Output3Unnamed", reportingOutput(3), "41", kOutputMenu + driverMenu("", defaultDriver),
       End::kReady, chooseNoSound},
      {"Output8Unnamed", reportingOutput(8), "41", kOutputMenu + driverMenu("", defaultDriver),
       End::kReady, chooseNoSound},
      {"NegativeOutputUnnamed", reportingOutput(-1), "41",
       kOutputMenu + driverMenu("", defaultDriver), End::kReady, chooseNoSound},
      {"OtherKeysIgnoredInOutputMenu",
       {},
       std::string{'0', '5', 'a', '\r', '\n', ' ', '\0', '\x80', '\xff'} + "41",
       kOutputMenu + driverMenu("NoSound", defaultDriver),
       End::kReady,
       chooseNoSound},
      {"NoDriversOnlyEscapeLeaves",
       withDrivers(0),
       "41290:\x1b"
       "1",
       kOutputMenu + driverMenu("NoSound", {}),
       End::kLeft,
       {"SetOutput(0)"}},
      // An empty list says what is missing for the output in force, and what
      // to try.
      {"NoAlsaDeviceSaysSo",
       withDrivers(0),
       "1\x1b",
       kOutputMenu + driverMenu("Direct Sound", {}, kNoAlsaDevice),
       End::kLeft,
       {"SetOutput(2)"}},
      {"NoOssDeviceSaysSo",
       withDrivers(0),
       "2\x1b",
       kOutputMenu + driverMenu("Windows Multimedia Waveout", {}, kNoOssDevice),
       End::kLeft,
       {"SetOutput(1)"}},
      {"NoJackServerSaysSo",
       withDrivers(0),
       "3\x1b",
       kOutputMenu + driverMenu("ASIO", {}, kNoJackServer),
       End::kLeft,
       {"SetOutput(7)"}},
      {"NoDeviceOfTheOutputInForce",
       [] {
         // No drivers, with GetOutput reporting 6, so the heading reads "Alsa" although key 1 set
         // output 2.
         FakeSound script = withDrivers(0);
         script.reportedOutput = 6;
         return script;
       }(),
       "1\x1b",
       kOutputMenu + driverMenu("Alsa", {}, kNoAlsaDevice),
       End::kLeft,
       {"SetOutput(2)"}},
      {"TenthDriverChosenWithColon",
       withDrivers(12),
       "4:",
       kOutputMenu + driverMenu("NoSound", deviceNames(12)),
       End::kReady,
       {"SetOutput(0)", "SetDriver(9)", kInit}},
      {"DriverOutOfRangeIgnored",
       withDrivers(3),
       "440:3",
       kOutputMenu + driverMenu("NoSound", deviceNames(3)),
       End::kReady,
       {"SetOutput(0)", "SetDriver(2)", kInit}},
      // With 300 drivers the bytes from 128 on would all be valid choices if
      // they counted as unsigned.
      {"BytesFrom128IgnoredInDriverChoice",
       withDrivers(300),
       std::string("4").append(allBytesFrom128()).append("2"),
       kOutputMenu + driverMenu("NoSound", deviceNames(300)),
       End::kReady,
       {"SetOutput(0)", "SetDriver(1)", kInit}},
      {"EscapeInOutputMenu",
       {},
       "\x1b"
       "41",
       kOutputMenu,
       End::kLeft,
       {}},
      {"EscapeInOutputMenuAfterIgnoredKeys",
       {},
       "x9\x1b"
       "41",
       kOutputMenu,
       End::kLeft,
       {}},
      {"EscapeInDriverMenu",
       withDrivers(2),
       "1\x1b"
       "1",
       kOutputMenu + driverMenu("Direct Sound", deviceNames(2)),
       End::kLeft,
       {"SetOutput(2)"}},
      {"EscapeInDriverMenuAfterIgnoredKeys",
       withDrivers(2),
       "130\xff\x1b"
       "1",
       kOutputMenu + driverMenu("Direct Sound", deviceNames(2)),
       End::kLeft,
       {"SetOutput(2)"}},
      {"EndOfInputInOutputMenuLeavesLikeEscape", {}, "x", kOutputMenu, End::kLeft, {}},
      {"EndOfInputInDriverMenuLeavesLikeEscape",
       withDrivers(2),
       "19",
       kOutputMenu + driverMenu("Direct Sound", deviceNames(2)),
       End::kLeft,
       {"SetOutput(2)"}},
      {"InitFailurePrintsTheErrorOnce", failingInit(4), "4111",
       kOutputMenu + driverMenu("NoSound", defaultDriver) + "Error!\n" +
           "The output device is already in use and cannot be reused.\n",
       End::kFailed, chooseNoSound},
      {"InitFailureWithUnknownCode", failingInit(-1), "41",
       kOutputMenu + driverMenu("NoSound", defaultDriver) + "Error!\nUnknown error\n", End::kFailed,
       chooseNoSound},
  };
}

class SetupSoundTest : public testing::TestWithParam<DialogueCase> {};

// Each row's printed text, its end and its commands are checked; the status is printed with a
// wrong end.
TEST_P(SetupSoundTest, PrintsEndsAndCommandsAsScripted) {
  const DialogueCase& row = GetParam();
  const Dialogue dialogue = runDialogue(row.script, row.keys);
  EXPECT_EQ(dialogue.output, row.output);
  switch (row.end) {
    case End::kReady:
      EXPECT_TRUE(dialogue.ready()) << "wait status " << dialogue.status;
      break;
    case End::kFailed:
      EXPECT_TRUE(dialogue.failed()) << "wait status " << dialogue.status;
      break;
    case End::kLeft:
      EXPECT_TRUE(dialogue.left()) << "wait status " << dialogue.status;
      break;
  }
  EXPECT_EQ(dialogue.commands(), row.commands);
}

INSTANTIATE_TEST_SUITE_P(Dialogues, SetupSoundTest, testing::ValuesIn(dialogueCases()), RowName());

// The count is asked before each listed line (2, then 2) and once more, when its third answer ends
// the list at two. Then one count is asked for each key: with the first two '2' keys the count is
// 1, so driver 1 is out of range; with the third it is 2 again, and SetDriver(1) follows.
TEST(SetupSoundDriverCountTest, AskedAgainBeforeEachLineAndForEachKey) {
  // Two lines listed, then the count drops to 1 for two keys and comes back.
  FakeSound script = withDrivers(2);
  script.driverCounts = {2, 2, 2, 1, 1, 2};
  const Dialogue dialogue = runDialogue(script, "1222");
  EXPECT_EQ(dialogue.output, kOutputMenu + driverMenu("Direct Sound", deviceNames(2)));
  EXPECT_TRUE(dialogue.ready());
  const std::vector<std::string> expected = {
      "GetVersion",    "SetOutput(2)",     "GetOutput",     "GetNumDrivers", "GetDriverName(0)",
      "GetNumDrivers", "GetDriverName(1)", "GetNumDrivers", "GetNumDrivers", "GetNumDrivers",
      "GetNumDrivers", "SetDriver(1)",     kInit,
  };
  EXPECT_EQ(dialogue.calls, expected);
}

// The second answer, 1, stops the list after "Device 1". Keys '3' and '2' are then out of range,
// and '1' sets driver 0.
TEST(SetupSoundDriverCountTest, ListEndsWhenTheCountDrops) {
  FakeSound script = withDrivers(3);
  script.driverCounts = {3, 1};
  const Dialogue dialogue = runDialogue(script, "4321");
  EXPECT_EQ(dialogue.output, kOutputMenu + driverMenu("NoSound", {"Device 1"}));
  EXPECT_TRUE(dialogue.ready());
  EXPECT_EQ(dialogue.commands(), (std::vector<std::string>{"SetOutput(0)", "SetDriver(0)", kInit}));
}

// GetError must come right after Init, as the last call, and error 3 must print its own message.
TEST(SetupSoundInitTest, FailureAsksForTheErrorAfterInit) {
  const Dialogue dialogue = runDialogue(failingInit(3), "41");
  ASSERT_GE(dialogue.calls.size(), 2u);
  EXPECT_EQ(dialogue.calls[dialogue.calls.size() - 2], kInit);
  EXPECT_EQ(dialogue.calls.back(), "GetError");
  EXPECT_TRUE(dialogue.output.ends_with("Error!\nError initializing output device.\n"));
  EXPECT_TRUE(dialogue.failed()) << "wait status " << dialogue.status;
}

}  // namespace
