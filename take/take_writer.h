#pragma once

#include <semaphore.h>
#include <sndfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "take/block_queue.h"

// A take: the 16-bit stereo frames a stream plays, written into a sound file
// by a thread of its own. The play thread hands each block over with push(),
// which copies it into a ring and never waits nor calls the system; the
// writer thread looks at the ring every 100 ms and writes its blocks with
// libsndfile. The file's type follows its extension (any
// major format libsndfile names by extension that holds 16-bit PCM: .wav,
// .flac, .aiff, ...). The header is brought up to date after every write
// where the format allows it (WAV, AIFF, ...), so that the file is whole at
// any moment, even if the process is killed. A file that fails a write (a
// full disk), or that has lost its name before one (removed, or its folder
// with it), stops the take: the writer never goes on into a file nobody can
// reach.
class TakeWriter {
 public:
  // Creates or empties `path` and starts the writer thread. A file that
  // cannot be made, a path that names no regular file (a device, a FIFO, a
  // folder: never emptied), or an extension without a 16-bit format give
  // nullptr and the reason in `error`.
  static std::unique_ptr<TakeWriter> open(const std::string& path, int rate, size_t blockBytes,
                                          size_t ringBlocks, std::string& error);
  ~TakeWriter();
  TakeWriter(const TakeWriter&) = delete;
  TakeWriter& operator=(const TakeWriter&) = delete;

  // Play thread: hands over one block of interleaved 16-bit stereo frames.
  // No lock, no allocation, no system call; a block that does not fit is
  // dropped and counted.
  void push(std::span<const std::byte> frames);

  // Has the writer write what is queued, close the file and end; waits for
  // that up to `patienceMs` and tells whether the file is closed. From then
  // on, pushes are let go without being counted. Async-signal-safe: for a
  // process about to end.
  bool finishInHaste(int patienceMs);

  // The same, then joins the thread once it has ended (or leaves it be, when
  // the file is still not closed after `patienceMs`). Not in a signal
  // handler.
  void finish(int patienceMs);

  // Blocks dropped because the writer was behind.
  uint32_t dropped() const { return queue_.dropped(); }
  // Frames in the file.
  uint32_t framesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
  // Why writing stopped ("" while it goes on): the file is then closed with
  // what was written before, and later blocks are let go. The system's
  // reason for a failed write; "'PATH' was removed" for a file removed.
  const char* fault() const {
    return faulted_.load(std::memory_order_acquire) != 0 ? fault_.c_str() : "";
  }
  // Whether the fault is the file removed, with what it held.
  bool fileRemoved() const { return faulted_.load(std::memory_order_acquire) != 0 && fileRemoved_; }

 private:
  TakeWriter(SNDFILE* file, int fd, const std::string& path, size_t blockBytes, size_t ringBlocks);
  void run();
  void writeQueued();
  bool fileHasName() const;
  void stopOn(std::string fault, bool fileRemoved);
  void close();

  SNDFILE* file_;
  // The file's descriptor, libsndfile's until it closes the file.
  int fd_;
  std::string path_;
  BlockQueue queue_;
  sem_t wake_;
  std::thread thread_;
  std::atomic<uint32_t> finishing_{0};
  std::atomic<uint32_t> closed_{0};
  std::atomic<uint32_t> faulted_{0};
  std::atomic<uint32_t> framesWritten_{0};
  // Written once by the writer before faulted_ is set, read only after.
  std::string fault_;
  bool fileRemoved_ = false;
};
