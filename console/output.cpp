#include "console/output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <semaphore>
#include <string>

#include "base/asynchronous_signals.h"

namespace {

// The queue between the printing thread and the writer: a pipe of our own,
// whose writes of up to PIPE_BUF bytes go in whole or not at all. 1 MiB, the
// most a pipe may hold by default, takes about 2000 status reports: a
// thousand keys pasted at once into a terminal lose none of theirs. Where
// the pipe cannot grow, it keeps the 64 KiB it has.
constexpr int kQueueBytes = 1024 * 1024;
// What the writer takes from the queue at a time, and the most a report may
// grow to before it is queued in pieces.
constexpr size_t kChunkBytes = 64 * 1024;
// How long the way out waits for the writer to empty the queue.
constexpr auto kExitDeadline = std::chrono::seconds(1);

// Written by consoleOutputStart() before the writer starts; the queue's
// writing end is only used with `printed` locked.
FILE* printed = nullptr;
int queueIn = -1;
int queueOut = -1;
int queueCapacity = 0;
// Released by the writer once it has written all; never destroyed, as the
// writer may outlive the way out's wait.
std::binary_semaphore* writerDone = nullptr;
// What was printed since the last report was queued; with `printed` locked.
std::string* pending = nullptr;
// Reports dropped and not yet counted in a line.
std::atomic<uint32_t> dropped{0};

std::string droppedLine(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " report" : " reports") +
         " dropped: the output was not read\n";
}

// Puts `text` into the queue without waiting, in pieces of at most PIPE_BUF
// bytes that end with a line: false when the queue is full. A report longer
// than PIPE_BUF may then be queued in part, its lines whole.
bool enqueue(const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    size_t piece = text.size() - done;
    if (piece > PIPE_BUF) {
      const size_t lineEnd = text.rfind('\n', done + PIPE_BUF - 1);
      piece = lineEnd != std::string::npos && lineEnd >= done ? lineEnd + 1 - done : PIPE_BUF;
    }
    const ssize_t count = write(queueIn, text.data() + done, piece);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}

// Bytes in the queue.
int queuedBytes() {
  int count = 0;
  return ioctl(queueIn, FIONREAD, &count) == 0 ? count : 0;
}

// Queues one report, after the line that counts the reports dropped before
// it, so that the count stands where they would have been. Once it has
// dropped one, the queue takes reports again only when it is half empty: the
// reports that come through then come in a run, not one between two counts.
void queueReport(const std::string& report) {
  if (queueIn < 0) {
    return;  // the way out has begun
  }
  if (dropped.load(std::memory_order_relaxed) > 0 && queuedBytes() > queueCapacity / 2) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const uint32_t earlier = dropped.exchange(0, std::memory_order_relaxed);
  if (earlier > 0 && !enqueue(droppedLine(earlier))) {
    dropped.fetch_add(earlier + 1, std::memory_order_relaxed);
    return;
  }
  if (!enqueue(report)) {
    dropped.fetch_add(1, std::memory_order_relaxed);
  }
}

// Queues the whole lines of `pending` as one report; a line that has not
// ended yet stays for the next.
void queuePendingLines() {
  const size_t lineEnd = pending->rfind('\n');
  if (lineEnd == std::string::npos) {
    return;
  }
  queueReport(pending->substr(0, lineEnd + 1));
  pending->erase(0, lineEnd + 1);
}

// stdio's write function for `printed`, called with it locked.
ssize_t takePrinted(void*, const char* text, size_t size) {
  pending->append(text, size);
  // A report that never ends goes on in pieces rather than grow without end.
  if (pending->size() >= kChunkBytes) {
    queuePendingLines();
    if (pending->size() >= kChunkBytes) {
      queueReport(*pending);
      pending->clear();
    }
  }
  return static_cast<ssize_t>(size);
}

// A write into a pipe that nobody reads any more raises SIGPIPE on the
// writer, which holds it off: it is queued to the process, whose main thread
// ends by it as if it had written (console/signals.cpp tells it from the
// kernel's). False when SIGPIPE is ignored.
bool handOnPipeSignal() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return false;
  }
  sigqueue(getpid(), SIGPIPE, sigval{});
  return true;
}

// Writes all of `text` to standard output, waiting as long as it takes. After
// a failure (a closed pipe with SIGPIPE ignored, a full disk) it says so once
// on standard error and drops everything from then on: printing goes on.
void writeOut(const char* text, size_t size) {
  static bool failed = false;
  while (size > 0 && !failed) {
    const ssize_t count = write(STDOUT_FILENO, text, size);
    if (count > 0) {
      text += count;
      size -= static_cast<size_t>(count);
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Another process made the shared output non-blocking.
      pollfd output{STDOUT_FILENO, POLLOUT, 0};
      poll(&output, 1, -1);
    } else if (count < 0 && errno == EPIPE && handOnPipeSignal()) {
      failed = true;  // the process ends by SIGPIPE
    } else if (count < 0 && errno != EINTR) {
      failed = true;
      dprintf(STDERR_FILENO, "Cannot write the output: %s\n", strerror(errno));
    }
  }
}

// Writes the whole lines of `text`, each write at most PIPE_BUF bytes and
// ending with a line, so that a pipe takes each in one piece; a line longer
// than that goes in pieces of PIPE_BUF, and with `force` so does the rest.
// Returns the length of the unfinished line left at the start of `text`.
size_t writeWholeLines(char* text, size_t size, bool force) {
  size_t done = 0;
  while (done < size) {
    const size_t window = std::min<size_t>(size - done, PIPE_BUF);
    size_t piece = window;
    const void* lineEnd = memrchr(text + done, '\n', window);
    if (lineEnd != nullptr) {
      piece = static_cast<size_t>(static_cast<const char*>(lineEnd) - (text + done)) + 1;
    } else if (window < PIPE_BUF && !force) {
      break;  // the rest of the line has not been read yet
    }
    writeOut(text + done, piece);
    done += piece;
  }
  memmove(text, text + done, size - done);
  return size - done;
}

void* writeQueue(void*) {
  // Job control stops a background job that writes to its terminal (stty
  // tostop) only while the writing thread lets SIGTTOU through, whose default
  // action stops the process; no handler of ours takes it.
  sigset_t jobControl;
  sigemptyset(&jobControl);
  sigaddset(&jobControl, SIGTTOU);
  pthread_sigmask(SIG_UNBLOCK, &jobControl, nullptr);
  const std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
  char* const text = buffer.get();
  size_t held = 0;
  for (;;) {
    const ssize_t count = read(queueOut, text + held, kChunkBytes - held);
    if (count > 0) {
      held += static_cast<size_t>(count);
      // An unfinished line left over is shorter than PIPE_BUF, so the
      // buffer always has room for its end.
      held = writeWholeLines(text, held, false);
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // The queue is empty, so the reader has taken all that came before the
    // reports dropped so far: count them now.
    if (const uint32_t lost = dropped.exchange(0, std::memory_order_relaxed); lost > 0) {
      const std::string line = droppedLine(lost);
      writeOut(line.data(), line.size());
    }
    if (count == 0) {
      break;  // the way out closed the queue
    }
    pollfd queue{queueOut, POLLIN, 0};
    poll(&queue, 1, -1);
  }
  writeWholeLines(text, held, true);
  writerDone->release();
  return nullptr;
}

// Writes what is still queued, giving the writer a deadline: an output that
// is not read does not hold the way out.
void finish() {
  consoleOutputEndReport();
  flockfile(printed);
  close(queueIn);
  queueIn = -1;
  funlockfile(printed);
  [[maybe_unused]] const bool written = writerDone->try_acquire_for(kExitDeadline);
}

}  // namespace

void consoleOutputStart() {
  int ends[2];
  if (printed != nullptr || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;  // stdout stays as it is, written directly
  }
  fcntl(ends[1], F_SETPIPE_SZ, kQueueBytes);
  queueCapacity = fcntl(ends[1], F_GETPIPE_SZ);
  FILE* const stream = fopencookie(nullptr, "w", {nullptr, takePrinted, nullptr, nullptr});
  if (stream == nullptr) {
    close(ends[0]);
    close(ends[1]);
    return;
  }
  queueOut = ends[0];
  queueIn = ends[1];
  pending = new std::string;
  writerDone = new std::binary_semaphore(0);

  // Detached: the way out does not wait for it beyond its deadline.
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  pthread_t writer;
  int started = 0;
  {
    // The writer takes no asynchronous signal: they go to the main thread.
    const AsynchronousSignalsBlocked fromItsStart;
    started = pthread_create(&writer, &detached, writeQueue, nullptr);
  }
  pthread_attr_destroy(&detached);
  if (started != 0) {
    fclose(stream);
    close(queueOut);
    close(queueIn);
    queueIn = queueOut = -1;
    return;
  }
  pthread_setname_np(writer, "console writer");

  fflush(stdout);
  printed = stream;
  stdout = stream;
  atexit(finish);
}

void consoleOutputEndReport() {
  if (printed == nullptr) {
    return;
  }
  flockfile(printed);
  fflush(printed);
  queuePendingLines();
  funlockfile(printed);
}
