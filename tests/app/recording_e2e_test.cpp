// The real program recording a take (--record FILE) while ALSA's file plugin
// captures the same run: the take read back with libsndfile against the
// captured stream, sample for sample, after every way out; a take on a disk
// that fills, and one whose folder is removed; files the program must refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/alsa_config.h"
#include "support/private_folder.h"
#include "support/program_promises.h"
#include "support/row_name.h"
#include "support/sound_file.h"
#include "support/synth_process.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"

namespace {

using std::chrono::milliseconds;

constexpr size_t kFrameBytes = 4;
constexpr size_t kRate = 44100;

// The interleaved samples of a sound file as libsndfile reads them; nullopt
// when it cannot open the file as one. Its header must give their length
// (a FLAC file that was not closed tells none) unless `lengthUnknown`.
std::optional<std::vector<int16_t>> readTake(const std::filesystem::path& path,
                                             bool lengthUnknown = false) {
  std::optional<SoundFile> take = readSoundFile(path);
  if (!take) {
    return std::nullopt;
  }
  EXPECT_EQ(take->channels, 2);
  EXPECT_EQ(take->rate, static_cast<int>(kRate));
  EXPECT_EQ(take->headerFrames,
            lengthUnknown ? SF_COUNT_MAX : static_cast<int64_t>(take->samples.size() / 2))
      << "the header's length";
  return std::move(take->samples);
}

size_t leadingZeros(const std::vector<int16_t>& samples) {
  return static_cast<size_t>(
      std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
      samples.begin());
}

// The interleaved samples of the stream ALSA's file plugin captured, without
// the silence the sound library plays when it opens the device (to prove it
// plays): the capture's leading zeros less those the take starts with.
std::vector<int16_t> readCapture(const std::filesystem::path& path,
                                 const std::vector<int16_t>& take) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
  const size_t zeros = leadingZeros(samples);
  const size_t proof = zeros > leadingZeros(take) ? zeros - leadingZeros(take) : 0;
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(proof & ~size_t{1}));
  return samples;
}

size_t framesIn(const std::filesystem::path& capture) {
  std::error_code ignored;
  const auto bytes = std::filesystem::file_size(capture, ignored);
  return ignored ? 0 : bytes / kFrameBytes;
}

// One run of the program on ALSA's default device, captured into a file,
// recording into `take`.
struct CapturedRun {
  explicit CapturedRun(const std::string& takeName)
      : folder("synth_recording"), capture(folder / "capture.raw"), take(folder / takeName) {
    std::ofstream config(folder / "asound.conf");
    config << alsaFileDevice("!default", capture);
  }

  // Starts the program, chooses ALSA's default device and waits until it
  // plays; its window on `display` when one is given.
  void start(const VirtualDisplay* display = nullptr) {
    SynthLaunch launch{.environment = {"ALSA_CONFIG_PATH=" + (folder / "asound.conf").string()},
                       .arguments = {"--record", take.string()}};
    if (display != nullptr) {
      launch.environment.push_back("SDL_VIDEODRIVER=x11");
      launch.environment.push_back("DISPLAY=" + display->name());
    }
    synth.emplace(terminal, launch);
    ASSERT_TRUE(synth->waitFor("4 - NoSound\n")) << synth->output();
    synth->type("1");
    ASSERT_TRUE(synth->waitFor("1 - default\n")) << synth->output();
    synth->type("1");
    ASSERT_TRUE(synth->waitFor(kLastHelpLine + "Recording to " + take.string() + "\nMIAM\n"))
        << synth->output();
  }

  // Plays a note and waits until the device has had `frames`.
  void playFor(size_t frames) {
    synth->type("x");
    ASSERT_TRUE(waitUntil([&] { return framesIn(capture) >= frames; })) << synth->output();
  }

  PrivateFolder folder;
  std::filesystem::path capture;
  std::filesystem::path take;
  PseudoTerminal terminal;
  std::optional<SynthProcess> synth;
};

// Where two streams first differ, as a message; "" when the shorter is the
// start of the longer.
std::string firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  const size_t common = std::min(a.size(), b.size());
  const auto [at, _] = std::mismatch(a.begin(), a.begin() + common, b.begin());
  if (at == a.begin() + common) {
    return "";
  }
  const size_t sample = static_cast<size_t>(at - a.begin());
  return "they differ at frame " + std::to_string(sample / 2) + " of " + std::to_string(common / 2);
}

struct TakeType {
  const char* name;
  const char* file;
};

void PrintTo(const TakeType& type, std::ostream* os) {
  *os << type.name;
}

const TakeType kTakeTypes[] = {{"Wav", "take.wav"}, {"Flac", "take.flac"}};

class TakeTest : public testing::TestWithParam<TakeType> {};

// A file the user names is overwritten: here one longer than the take.
TEST_P(TakeTest, IsTheStreamTheDevicePlayedSampleForSample) {
  CapturedRun run(GetParam().file);
  {
    std::ofstream old(run.take, std::ios::binary);
    old << std::string(4 << 20, 'x');
  }
  run.start();
  run.playFor(2 * kRate);
  run.synth->type(".");
  const int status = run.synth->waitForExit();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.synth->output();

  const std::optional<std::vector<int16_t>> take = readTake(run.take);
  ASSERT_TRUE(take) << sf_strerror(nullptr);
  const std::vector<int16_t> captured = readCapture(run.capture, *take);
  EXPECT_GE(captured.size(), 2 * 2 * kRate);
  EXPECT_EQ(take->size(), captured.size());
  EXPECT_EQ(firstDifference(*take, captured), "");
}

INSTANTIATE_TEST_SUITE_P(Types, TakeTest, testing::ValuesIn(kTakeTypes), RowName());

struct Ending {
  const char* name;
  const char* file;
  std::function<void(CapturedRun&, VirtualDisplay*)> act;
  // The signal it ends by; 0: exit code 1.
  int signal;
  // Whether the window is on an X server of the test's own.
  bool onXServer = false;
};

void PrintTo(const Ending& ending, std::ostream* os) {
  *os << ending.name;
}

void sendSignal(CapturedRun& run, int signal) {
  kill(run.synth->pid(), signal);
}

void sigterm(CapturedRun& run, VirtualDisplay*) {
  sendSignal(run, SIGTERM);
}
void ctrlC(CapturedRun& run, VirtualDisplay*) {
  run.synth->type("\x03");
}
void hangUp(CapturedRun& run, VirtualDisplay*) {
  run.terminal.hangUp();
}
void loseDisplay(CapturedRun&, VirtualDisplay* display) {
  display->kill();
}

const Ending kEndings[] = {
    {"SigtermWav", "take.wav", sigterm, SIGTERM},
    {"SigtermFlac", "take.flac", sigterm, SIGTERM},
    {"CtrlCWav", "take.wav", ctrlC, SIGINT},
    {"CtrlCFlac", "take.flac", ctrlC, SIGINT},
    {"HangUpWav", "take.wav", hangUp, SIGHUP},
    {"HangUpFlac", "take.flac", hangUp, SIGHUP},
    {"LostDisplayWav", "take.wav", loseDisplay, 0, true},
    {"LostDisplayFlac", "take.flac", loseDisplay, 0, true},
};

class TakeEndingTest : public testing::TestWithParam<Ending> {};

// Every block the device had is in the take. The take may hold more: the
// block rendered as the signal came, and what the file plugin had not yet
// written out when the process ended.
TEST_P(TakeEndingTest, HoldsEveryBlockPlayedBeforeTheEnd) {
  const Ending& ending = GetParam();
  std::unique_ptr<VirtualDisplay> display;
  if (ending.onXServer) {
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
  }
  CapturedRun run(ending.file);
  run.start(display.get());
  run.playFor(kRate * 3 / 2);
  ending.act(run, display.get());
  const int status = run.synth->waitForExit();
  if (ending.signal != 0) {
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal)
        << "wait status " << status << "\n"
        << run.synth->output();
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status << "\n"
                                                               << run.synth->output();
  }

  const std::optional<std::vector<int16_t>> take = readTake(run.take);
  ASSERT_TRUE(take) << sf_strerror(nullptr);
  const std::vector<int16_t> captured = readCapture(run.capture, *take);
  EXPECT_GE(take->size(), captured.size());
  EXPECT_EQ(firstDifference(*take, captured), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, TakeEndingTest, testing::ValuesIn(kEndings), RowName());

struct Killed {
  const char* name;
  const char* file;
  // Whether the header tells no length.
  bool lengthUnknown;
  // The most blocks the device had that the take may lack.
  size_t missingBlocks;
};

void PrintTo(const Killed& killed, std::ostream* os) {
  *os << killed.name;
}

// A killed WAV take holds every block up to its last write: the header is
// kept up to date after each. A killed FLAC take holds every block the
// encoder had written out, its header telling no length: libsndfile and sox
// read it to its last whole frame.
const Killed kKilled[] = {{"Wav", "take.wav", false, 2}, {"Flac", "take.flac", true, 3}};

class TakeKilledTest : public testing::TestWithParam<Killed> {};

TEST_P(TakeKilledTest, LeavesAReadableFileOfTheBlocksWrittenBefore) {
  CapturedRun run(GetParam().file);
  run.start();
  run.playFor(kRate * 5 / 2);
  sendSignal(run, SIGKILL);
  const int status = run.synth->waitForExit();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  const std::optional<std::vector<int16_t>> take = readTake(run.take, GetParam().lengthUnknown);
  ASSERT_TRUE(take) << sf_strerror(nullptr);
  const std::vector<int16_t> captured = readCapture(run.capture, *take);
  EXPECT_GE(take->size() + GetParam().missingBlocks * 2 * 8192, captured.size());
  EXPECT_GE(take->size(), kRate * 2);
  EXPECT_EQ(firstDifference(*take, captured), "");
}

INSTANTIATE_TEST_SUITE_P(Types, TakeKilledTest, testing::ValuesIn(kKilled), RowName());

// A sound output that fails at start ends the program before anything plays:
// the take is an empty file of its type.
TEST(TakeOfAFailedStartTest, IsAnEmptyValidFile) {
  PrivateFolder folder("synth_recording_failed");
  {
    std::ofstream config(folder / "asound.conf");
    config << alsaFileDevice("!default", folder / "missing" / "out.raw");
  }
  const std::filesystem::path take = folder / "take.wav";
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = {"ALSA_CONFIG_PATH=" +
                                                           (folder / "asound.conf").string()},
                                           .arguments = {"--record", take.string()}});
  ASSERT_TRUE(synth.waitFor("4 - NoSound\n")) << synth.output();
  synth.type("1");
  ASSERT_TRUE(synth.waitFor("1 - default\n")) << synth.output();
  synth.type("1");
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << synth.output();
  const std::optional<std::vector<int16_t>> samples = readTake(take);
  ASSERT_TRUE(samples) << sf_strerror(nullptr);
  EXPECT_TRUE(samples->empty());
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

// A folder of a few hundred kB: a tmpfs mounted for the test where the
// system lets it, else a limit on the size of the files the program writes.
class SmallDisk {
 public:
  static constexpr size_t kBytes = 300 * 1024;

  explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     ("size=" + std::to_string(kBytes)).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

TEST(TakeOnAFullDiskTest, StopsWithAValidFileAndTheSoundPlaysOn) {
  PrivateFolder folder("synth_full_disk");
  SmallDisk disk(folder / "small");
  const std::filesystem::path take = folder / "small" / "take.wav";
  PseudoTerminal terminal;
  SynthLaunch launch{.arguments = {"--record", take.string()}};
  std::optional<SynthProcess> synth;
  if (disk.mounted()) {
    synth.emplace(terminal, launch);
  } else {
    // The limit holds for the program started now, which ignores SIGXFSZ and
    // sees a write past it fail as on a full disk.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{SmallDisk::kBytes, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    launch.ignoredSignals = {SIGXFSZ};
    synth.emplace(terminal, launch);
    setrlimit(RLIMIT_FSIZE, &before);
  }
  ASSERT_TRUE(synth->waitFor("4 - NoSound\n")) << synth->output();
  synth->type("4");
  ASSERT_TRUE(synth->waitFor("1 - NoSound\n")) << synth->output();
  synth->type("1");
  ASSERT_TRUE(synth->waitFor("Recording to " + take.string() + "\n")) << synth->output();
  const std::string stopped = "Recording stopped: ";
  ASSERT_TRUE(synth->waitFor(stopped)) << synth->output();
  const size_t after = synth->output().find(stopped);
  EXPECT_TRUE(synth->waitFor(" s)\n", after)) << synth->output();
  EXPECT_TRUE(synth->output().find("No space left on device", after) != std::string::npos ||
              synth->output().find("File too large", after) != std::string::npos)
      << synth->output();

  // The sound plays on: notes still start by themselves, keys still act.
  EXPECT_TRUE(synth->waitFor("MIAM\n", after)) << synth->output();
  synth->type("x");
  EXPECT_TRUE(synth->waitFor("VCA [100.000000][2400.000000] \n", after)) << synth->output();
  synth->type(".");
  const int status = synth->waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << synth->output();
  EXPECT_EQ(synth->output().find(stopped, after + 1), std::string::npos) << "told once";

  const std::optional<std::vector<int16_t>> samples = readTake(take);
  ASSERT_TRUE(samples) << sf_strerror(nullptr);
  EXPECT_GT(samples->size(), kRate);
  EXPECT_LE(samples->size() * 2, SmallDisk::kBytes);
}

// A take whose folder is removed while it records (`rm -rf` of the folder)
// stops with one line naming its file, is never made again, and the sound
// plays on; the program ends as ever, with code 0.
TEST(TakeRemovedTest, StopsWithOneLineAndTheSoundPlaysOn) {
  CapturedRun run("takes/take.wav");
  std::filesystem::create_directory(run.folder / "takes");
  run.start();
  run.playFor(2 * kRate);
  std::filesystem::remove_all(run.folder / "takes");
  const std::string stopped = "Recording stopped: '" + run.take.string() + "' was removed (the ";
  ASSERT_TRUE(run.synth->waitFor(stopped)) << run.synth->output();
  const size_t after = run.synth->output().find(stopped);
  EXPECT_TRUE(run.synth->waitFor(" s it held are lost)\n", after)) << run.synth->output();

  // The sound plays on: the device has another second, a key still acts.
  run.playFor(framesIn(run.capture) + kRate);
  EXPECT_TRUE(run.synth->waitFor("VCA [100.000000][2400.000000] \n", after)) << run.synth->output();
  run.synth->type(".");
  const int status = run.synth->waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.synth->output();
  EXPECT_EQ(run.synth->output().find("Recording stopped", after + 1), std::string::npos)
      << "told once\n"
      << run.synth->output();
  EXPECT_FALSE(std::filesystem::exists(run.folder / "takes"));
}

// A path that names no regular file is refused before anything plays, and
// left as it is.
TEST(TakeRefusedTest, FifoIsNeitherOpenedNorEmptied) {
  PrivateFolder folder("synth_take_refused");
  const std::filesystem::path fifo = folder / "take.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.arguments = {"--record", fifo.string()}});
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(synth.output(),
            "synth: cannot record into '" + fifo.string() + "': not a regular file\n");
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
