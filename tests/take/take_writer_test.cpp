/*
 * Tests TakeWriter, which accepts blocks of interleaved stereo 16-bit samples through push and
 * writes them to a sound file whose type comes from the path's extension. Progress and trouble are
 * reported through framesWritten, dropped, fault and fileRemoved. finish is called before the
 * written file is read back. The suites check a full take in several file types, a file removed
 * partway through a take, and the paths that open refuses along with their error text.
 */
#include "take/take_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/private_folder.h"
#include "support/row_name.h"
#include "support/sound_file.h"
#include "support/wait_until.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kBlockFrames = 1024;
// Four bytes per frame: two channels of int16_t.
constexpr size_t kBlockBytes = kBlockFrames * 4;

// Frames that differ from block to block and from channel to channel.
std::vector<int16_t> framesOf(size_t block) {
  std::vector<int16_t> samples(kBlockFrames * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Each sample depends on both the block and its position, so a block written twice, out of
    // order or with its channels swapped would not match. The value lands in -32768..32767 after
    // the cast.
    samples[i] = static_cast<int16_t>((block * 7919 + i * 31) % 65536 - 32768);
  }
  return samples;
}

struct Type {
  const char* name;
  const char* file;
};

void PrintTo(const Type& type, std::ostream* os) {
  *os << type.name;
}

// The capitalised AIFF row expects the extension to be recognised regardless of case.
const Type kTypes[] = {{"Wav", "take.wav"}, {"Flac", "take.flac"}, {"AiffInCapitals", "take.AIFF"}};

class TakeWriterTest : public testing::TestWithParam<Type> {};

TEST_P(TakeWriterTest, WritesEveryBlockAndClosesTheFileWithItsLength) {
  PrivateFolder folder("take_writer");
  const std::filesystem::path path = folder / GetParam().file;
  std::string error;
  // The ring holds 8 blocks of kBlockBytes. On failure open returns null and puts the reason in
  // error.
  std::unique_ptr<TakeWriter> writer = TakeWriter::open(path, kRate, kBlockBytes, 8, error);
  ASSERT_TRUE(writer) << error;
  constexpr size_t kBlocks = 40;
  std::vector<int16_t> pushed;
  for (size_t block = 0; block < kBlocks; ++block) {
    const std::vector<int16_t> frames = framesOf(block);
    writer->push(std::as_bytes(std::span(frames)));
    pushed.insert(pushed.end(), frames.begin(), frames.end());
    // Never more than the ring holds at once.
    while (writer->framesWritten() + 4 * kBlockFrames < (block + 1) * kBlockFrames) {
      std::this_thread::yield();
    }
  }
  writer->finish(10000);
  EXPECT_EQ(writer->dropped(), 0u);
  EXPECT_EQ(writer->framesWritten(), kBlocks * kBlockFrames);
  EXPECT_STREQ(writer->fault(), "");

  const std::optional<SoundFile> take = readSoundFile(path);
  ASSERT_TRUE(take) << sf_strerror(nullptr);
  // headerFrames is the length the file's header declares, so this checks that the file was closed
  // with its final length.
  EXPECT_EQ(take->headerFrames, kBlocks * kBlockFrames);
  EXPECT_EQ(take->channels, 2);
  EXPECT_EQ(take->rate, kRate);
  EXPECT_EQ(take->samples, pushed);
}

INSTANTIATE_TEST_SUITE_P(Types, TakeWriterTest, testing::ValuesIn(kTypes), RowName());

struct Removal {
  const char* name;
  // Removes the take, which is "takes/take.wav" in the folder.
  void (*remove)(const std::filesystem::path& folder);
};

void PrintTo(const Removal& removal, std::ostream* os) {
  *os << removal.name;
}

const Removal kRemovals[] = {
    {"File",
     [](const std::filesystem::path& folder) {
       std::filesystem::remove(folder / "takes" / "take.wav");
     }},
    {"Folder",
     [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder / "takes"); }},
    // Removed, and a file of the same name made in its place, which is not
    // the take's.
    {"FileReplaced",
     [](const std::filesystem::path& folder) {
       std::filesystem::remove(folder / "takes" / "take.wav");
       std::ofstream(folder / "takes" / "take.wav") << "another";
     }},
};

class TakeRemovalTest : public testing::TestWithParam<Removal> {};

// A take whose file loses its name stops at the next block with the file
// named, writes nothing more, and never makes the file again.
TEST_P(TakeRemovalTest, StopsAtTheNextBlockAndSaysWhichFile) {
  PrivateFolder folder("take_removal");
  std::filesystem::create_directory(folder / "takes");
  const std::filesystem::path path = folder / "takes" / "take.wav";
  std::string error;
  std::unique_ptr<TakeWriter> writer = TakeWriter::open(path, kRate, kBlockBytes, 8, error);
  ASSERT_TRUE(writer) << error;
  const std::vector<int16_t> frames = framesOf(0);
  writer->push(std::as_bytes(std::span(frames)));
  // The first block reaches the file before the removal, so framesWritten ends at exactly one
  // block.
  ASSERT_TRUE(waitUntil([&] { return writer->framesWritten() == kBlockFrames; }));
  EXPECT_FALSE(writer->fileRemoved());

  GetParam().remove(folder.path());
  writer->push(std::as_bytes(std::span(frames)));
  ASSERT_TRUE(waitUntil([&] { return writer->fault()[0] != '\0'; }));
  // The fault names the full path in single quotes.
  EXPECT_EQ(writer->fault(), "'" + path.string() + "' was removed");
  EXPECT_TRUE(writer->fileRemoved());
  // These pushes come after the fault and must neither be written nor counted as dropped.
  for (int block = 0; block < 4; ++block) {
    writer->push(std::as_bytes(std::span(frames)));
  }
  writer->finish(10000);
  EXPECT_EQ(writer->framesWritten(), kBlockFrames);
  EXPECT_EQ(writer->dropped(), 0u);
  // For File and Folder the path is gone and the expected text is empty. For FileReplaced the
  // other file must still read "another", which shows the writer neither wrote into it nor made
  // the file again.
  EXPECT_EQ(folder.read("takes/take.wav"), std::filesystem::exists(path) ? "another" : "");
}

INSTANTIATE_TEST_SUITE_P(Ways, TakeRemovalTest, testing::ValuesIn(kRemovals), RowName());

struct Refusal {
  const char* name;
  const char* path;  // in the test's folder
  const char* error;
};

void PrintTo(const Refusal& refusal, std::ostream* os) {
  *os << refusal.name;
}

// The folder holds a file "file", a folder "folder.wav" and a FIFO
// "fifo.wav".
const Refusal kRefusals[] = {
    {"MissingFolder", "missing/take.wav", "No such file or directory"},
    {"FileAsFolder", "file/take.wav", "Not a directory"},
    {"UnknownType", "take.mp4",
     "unknown file type '.mp4' (use .wav, .flac or another type libsndfile writes)"},
    {"NoType", "take", "unknown file type (use .wav, .flac or another type libsndfile writes)"},
    {"DotInFolderOnly", "a.wav/take",
     "unknown file type (use .wav, .flac or another type "
     "libsndfile writes)"},
    {"TypeWithout16Bits", "take.ogg",
     "unknown file type '.ogg' (use .wav, .flac or another type "
     "libsndfile writes)"},
    {"Folder", "folder.wav", "not a regular file"},
    {"Fifo", "fifo.wav", "not a regular file"},
};

class TakeRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(TakeRefusalTest, SaysWhyAndLeavesTheFolderAsItWas) {
  PrivateFolder folder("take_refusal");
  std::ofstream(folder / "file") << "kept";
  std::filesystem::create_directory(folder / "folder.wav");
  // mkfifo returns 0 on success. The FIFO gives open a non-regular file under a sound extension to
  // refuse.
  ASSERT_EQ(mkfifo((folder / "fifo.wav").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(TakeWriter::open(folder / GetParam().path, kRate, kBlockBytes, 2, error));
  EXPECT_EQ(error, GetParam().error);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  // Three entries means open created nothing, not even a partial take file.
  EXPECT_EQ(entries, 3u);
  EXPECT_EQ(folder.read("file"), "kept");
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo.wav"));
}

INSTANTIATE_TEST_SUITE_P(Paths, TakeRefusalTest, testing::ValuesIn(kRefusals), RowName());

}  // namespace
