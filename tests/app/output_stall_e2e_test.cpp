// The real program with its standard output on a pipe that the test stops
// reading for ten seconds, its keys typed on a pseudo-terminal and its sound
// captured by ALSA's file plugin: while nobody reads the output, notes go on
// starting by themselves and keys go on acting; once read, the output is
// whole lines, whole reports, and a count of those that did not fit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_config.h"
#include "support/line_shape.h"
#include "support/pipe.h"
#include "support/pipe_reading.h"
#include "support/private_folder.h"
#include "support/program_promises.h"
#include "support/synth_process.h"

namespace {

using std::chrono::seconds;

constexpr int kRate = 44100;
constexpr size_t kBlockFrames = 8192;

// The left channel of the captured 16-bit stereo frames.
std::vector<int16_t> captured(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left(bytes.size() / 4);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(bytes[4 * i])) |
                                   static_cast<uint16_t>(bytes[4 * i + 1]) << 8);
  }
  return left;
}

// Notes that start in frames [from, to): 20 ms stretches that reach half the
// full level after the sound has fallen below a tenth of it.
int noteStarts(const std::vector<int16_t>& sound, size_t from, size_t to) {
  constexpr size_t kStretch = kRate / 50;
  int starts = 0;
  bool quiet = false;
  for (size_t at = from; at + kStretch <= to; at += kStretch) {
    int peak = 0;
    for (size_t i = at; i < at + kStretch; ++i) {
      peak = std::max(peak, std::abs(int{sound[i]}));
    }
    if (peak < 1000) {
      quiet = true;
    } else if (peak >= 5000 && quiet) {
      quiet = false;
      ++starts;
    }
  }
  return starts;
}

// Reads the capture every 50 ms until `enough` holds of it, at most 30 s,
// however late a busy machine plays; whether it held.
template <typename Enough>
bool waitForCapture(const std::filesystem::path& capture, Enough enough) {
  for (int waited = 0; waited < 30000; waited += 50) {
    if (enough(captured(capture))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return enough(captured(capture));
}

int peakOf(const std::vector<int16_t>& sound, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < sound.size(); ++i) {
    peak = std::max(peak, std::abs(int{sound[i]}));
  }
  return peak;
}

// What the output holds after the help, taken apart: every line must belong
// to a whole status report, or be "MIAM", a line of lost sound or a count of
// dropped reports.
struct Played {
  int reports = 0;
  int dropped = 0;
  int droppedLines = 0;
  std::string fault;
};

Played takeApart(const std::string& text) {
  const std::string kNote = "Note [#] -> [#]";
  const std::string kOscillator = "Freq [#] Ampl [#] Phase [#] - AFreq [#] AAmpl [#] APhase [#]  ";
  const std::string kVca = "VCA [#][#] ";
  Played played;
  if (!text.empty() && text.back() != '\n') {
    played.fault = "the output ends inside a line";
    return played;
  }
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "MIAM" || lines[i].starts_with("Sound lost")) {
      continue;
    }
    if (fitsShape(lines[i], "# reports dropped: the output was not read") ||
        fitsShape(lines[i], "# report dropped: the output was not read")) {
      played.dropped += leadingNumber(lines[i]);
      ++played.droppedLines;
      continue;
    }
    bool whole = fitsShape(lines[i], kNote) && i + 6 < lines.size();
    for (size_t k = 1; whole && k <= 5; ++k) {
      whole = fitsShape(lines[i + k], kOscillator);
    }
    if (!whole || !fitsShape(lines[i + 6], kVca)) {
      played.fault = "line " + std::to_string(i) + " is no part of a whole report: " + lines[i];
      return played;
    }
    ++played.reports;
    i += 6;
  }
  return played;
}

TEST(OutputStallTest, SoundAutoPlayAndKeysGoOnWhileTheOutputIsNotRead) {
  PrivateFolder folder("output_stall_e2e");
  const std::filesystem::path capture = folder / "capture.raw";
  {
    std::ofstream config(folder / "asound.conf");
    config << alsaFileDevice("!default", capture);
  }
  Pipe output;
  PseudoTerminal terminal;
  SynthProcess synth(terminal, SynthLaunch{.environment = {"ALSA_CONFIG_PATH=" +
                                                           (folder / "asound.conf").string()},
                                           .output = output.writeEnd()});
  output.closeWriteEnd();
  std::string shown;
  ASSERT_TRUE(readUntil(output.readEnd(), shown, "4 - NoSound\n")) << shown;
  synth.type("1");
  ASSERT_TRUE(readUntil(output.readEnd(), shown, "1 - default\n")) << shown;
  synth.type("1");
  ASSERT_TRUE(readUntil(output.readEnd(), shown, kLastHelpLine + "MIAM\n")) << shown;
  const size_t playing = shown.find(kLastHelpLine) + kLastHelpLine.size();

  // From here on nobody reads the output. Each key prints a report of about
  // 500 bytes: 4000 of them are far more than the pipes and the program's
  // queue hold. They are typed a few hundred at a time, each batch once the
  // last is taken, as a terminal holds only so many.
  const auto stallStart = std::chrono::steady_clock::now();
  constexpr int kFlood = 4000;
  constexpr int kBatch = 500;
  for (int typed = 0; typed < kFlood; typed += kBatch) {
    synth.type(std::string(kBatch, '-'));
    ASSERT_TRUE(terminal.keysTaken()) << "the program stopped taking keys after " << typed;
  }
  const size_t stalledFrom = captured(capture).size();

  // Notes go on starting by themselves, about one a second of sound: four
  // seconds of it hold three starts or more, however late a busy machine
  // fills them.
  EXPECT_TRUE(waitForCapture(capture, [&](const std::vector<int16_t>& s) {
    return s.size() >= stalledFrom + 4 * kRate;
  })) << "the sound stopped";
  std::vector<int16_t> sound = captured(capture);
  EXPECT_GE(noteStarts(sound, stalledFrom, sound.size()), 3) << "auto-play stopped";

  // Keys still act: osc1 down to nothing silences every note from the next
  // block on, so a whole block of silence comes, and silence from then on.
  const std::string quieter(101, 's');
  synth.type(quieter);
  ASSERT_TRUE(terminal.keysTaken()) << "the program stopped taking keys";
  size_t silentFrom = 0;
  EXPECT_TRUE(waitForCapture(capture, [&](const std::vector<int16_t>& s) {
    sound = s;
    size_t end = sound.size();
    while (end > stalledFrom && sound[end - 1] == 0) {
      --end;
    }
    silentFrom = end;
    return sound.size() - end >= kBlockFrames;
  })) << "keys did not act";
  // Ten seconds without a reader in all, and at least 2 s of silence.
  std::this_thread::sleep_until(stallStart + seconds(10));
  EXPECT_TRUE(waitForCapture(capture, [&](const std::vector<int16_t>& s) {
    return s.size() >= silentFrom + 2 * kRate;
  })) << "the sound stopped";
  sound = captured(capture);
  EXPECT_EQ(peakOf(sound, silentFrom, sound.size()), 0) << "keys did not act";
  EXPECT_GT(noteStarts(sound, stalledFrom, silentFrom), 0);

  // The reader comes back: everything the program printed is whole, and
  // every report it could not keep is counted. What it queued takes a slow
  // build a while to write: it is read for as long as it comes.
  ASSERT_TRUE(readUntilWhileFlowing(output.readEnd(), shown, " dropped: the output was not read\n"))
      << shown.substr(shown.size() > 2000 ? shown.size() - 2000 : 0) << synth.output();
  synth.type(".");
  EXPECT_TRUE(readToEnd(output.readEnd(), shown));
  const int status = synth.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n"
                                                             << synth.output();
  const Played played = takeApart(shown.substr(playing));
  EXPECT_EQ(played.fault, "");
  const int typed = kFlood + static_cast<int>(quieter.size()) + 1;
  EXPECT_GT(played.dropped, 0);
  EXPECT_LE(played.reports, typed);
  // Dropped reports may include "MIAM" lines as well as status reports.
  EXPECT_GE(played.reports + played.dropped, typed);
  // The report of the quit key is the last, but for a summary of lost sound.
  std::string ending = shown;
  while (ending.find("\nSound lost", ending.rfind('\n', ending.size() - 2) - 1) !=
         std::string::npos) {
    ending.erase(ending.rfind('\n', ending.size() - 2) + 1);
  }
  EXPECT_TRUE(ending.ends_with("VCA [100.000000][2400.000000] \n"))
      << ending.substr(ending.size() - 200);
  EXPECT_EQ(describe(terminal.settings()), describe(terminal.initial()));
}

}  // namespace
