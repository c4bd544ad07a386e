#include "take/take_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/asynchronous_signals.h"
#include "base/stream_format.h"

namespace {

constexpr size_t kFrameBytes = kChannels * sizeof(short);
// How often the writer looks for queued blocks.
constexpr long kLookEveryMs = 100;

// The extension of the file `path` names, without its dot; "" when none.
std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return "";
  }
  return path.substr(dot + 1);
}

// The major format libsndfile names by `extension` that holds 16-bit PCM at
// `rate`; 0 when there is none.
int formatFor(const std::string& extension, int rate) {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO major{};
    major.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = kChannels;
    info.format = major.format | SF_FORMAT_PCM_16;
    if (major.extension != nullptr && strcasecmp(major.extension, extension.c_str()) == 0 &&
        sf_format_check(&info)) {
      return info.format;
    }
  }
  return 0;
}

// Opens `path` for writing without waiting and without emptying it; -1 with
// the reason in `error` when it cannot be, or names no regular file.
int openRegularFile(const std::string& path, std::string& error) {
  struct stat status {};
  // A device or a FIFO is never opened: opening one can act on it.
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return -1;
  }
  if (ftruncate(fd, 0) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<TakeWriter> TakeWriter::open(const std::string& path, int rate, size_t blockBytes,
                                             size_t ringBlocks, std::string& error) {
  const std::string extension = extensionOf(path);
  const int format = formatFor(extension, rate);
  if (format == 0) {
    error = "unknown file type" + (extension.empty() ? "" : " '." + extension + "'") +
            " (use .wav, .flac or another type libsndfile writes)";
    return nullptr;
  }
  const int fd = openRegularFile(path, error);
  if (fd < 0) {
    return nullptr;
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = kChannels;
  info.format = format;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    ::close(fd);
    return nullptr;
  }
  sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  return std::unique_ptr<TakeWriter>(new TakeWriter(file, fd, path, blockBytes, ringBlocks));
}

TakeWriter::TakeWriter(SNDFILE* file, int fd, const std::string& path, size_t blockBytes,
                       size_t ringBlocks)
    : file_(file), fd_(fd), path_(path), queue_(blockBytes, ringBlocks) {
  sem_init(&wake_, 0, 0);
  // The writer takes no asynchronous signal: they go to the main thread.
  const AsynchronousSignalsBlocked fromItsStart;
  thread_ = std::thread([this] { run(); });
  pthread_setname_np(thread_.native_handle(), "take writer");
}

TakeWriter::~TakeWriter() {
  finishing_.store(1, std::memory_order_release);
  sem_post(&wake_);
  if (thread_.joinable()) {
    thread_.join();
  }
  sem_destroy(&wake_);
}

void TakeWriter::push(std::span<const std::byte> frames) {
  if (closed_.load(std::memory_order_relaxed) != 0) {
    return;
  }
  queue_.push(frames);
}

bool TakeWriter::finishInHaste(int patienceMs) {
  finishing_.store(1, std::memory_order_release);
  sem_post(&wake_);
  constexpr int kStepMs = 5;
  const timespec step{0, kStepMs * 1000000L};
  for (int waited = 0; waited < patienceMs && closed_.load(std::memory_order_acquire) == 0;
       waited += kStepMs) {
    nanosleep(&step, nullptr);
  }
  return closed_.load(std::memory_order_acquire) != 0;
}

void TakeWriter::finish(int patienceMs) {
  const bool closed = finishInHaste(patienceMs);
  if (!thread_.joinable()) {
    return;
  }
  if (closed) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void TakeWriter::run() {
  for (;;) {
    // Woken by the clock rather than by each push, so that the play thread
    // makes no system call: a block comes every 186 ms and the ring holds
    // 2 s, so a look every 100 ms keeps the file close behind the sound.
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    due.tv_nsec += kLookEveryMs * 1000000L;
    if (due.tv_nsec >= 1000000000L) {
      due.tv_nsec -= 1000000000L;
      ++due.tv_sec;
    }
    while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &due) != 0 && errno == EINTR) {
    }
    writeQueued();
    if (finishing_.load(std::memory_order_acquire) != 0) {
      writeQueued();
      close();
      return;
    }
  }
}

void TakeWriter::writeQueued() {
  for (std::span<const std::byte> block = queue_.front(); !block.empty(); block = queue_.front()) {
    if (file_ != nullptr && !fileHasName()) {
      stopOn("'" + path_ + "' was removed", true);
    }
    if (file_ != nullptr) {
      const sf_count_t frames = static_cast<sf_count_t>(block.size() / kFrameBytes);
      errno = 0;
      const sf_count_t written =
          sf_writef_short(file_, reinterpret_cast<const short*>(block.data()), frames);
      // The system's reason when there is one: libsndfile words some of them
      // as its own.
      const int writeErrno = errno;
      framesWritten_.store(framesWritten_.load(std::memory_order_relaxed) +
                               static_cast<uint32_t>(written > 0 ? written : 0),
                           std::memory_order_relaxed);
      if (written != frames) {
        stopOn(writeErrno != 0 ? std::strerror(writeErrno) : sf_strerror(file_), false);
      }
    }
    queue_.pop();
  }
}

bool TakeWriter::fileHasName() const {
  // A file removed, or whose folder was removed, keeps its data while it is
  // open but has no link left: what is written into it is lost at the close.
  struct stat status {};
  return fstat(fd_, &status) != 0 || status.st_nlink > 0;
}

void TakeWriter::stopOn(std::string fault, bool fileRemoved) {
  fault_ = std::move(fault);
  fileRemoved_ = fileRemoved;
  sf_close(file_);
  file_ = nullptr;
  faulted_.store(1, std::memory_order_release);
}

void TakeWriter::close() {
  if (file_ != nullptr) {
    sf_close(file_);
    file_ = nullptr;
  }
  closed_.store(1, std::memory_order_release);
}
