/*
 * Stands between the library and the system: each function in Tarsel::Core::detail::system makes
 * the real call, or fails in its place when a fault is set. Tests in the same process set faults
 * with Inject and read the counters with CallCounts; tests that run a separate tool use
 * environment variables. Faults for write, close and fsync are used up by one failure, while those
 * for nameless files and exchanges stay until the next Inject.
 */
#include "FaultySystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace fault_injection {
namespace {
// Not atomic, unlike the counters, so faults are to be set before threads that make these calls
// are running.
Faults pending;
// Counted from the tool's threads too, when this build stands in for the
// host layer under a tool test.
std::atomic<int> fsyncs{0};
std::atomic<int> renames{0};
std::atomic<int> exchanges{0};
std::function<void()> beforeReplacing;
} // namespace

// Also restarts the counts, so CallCounts tells what happened since the last Inject. The moment
// set by BeforeReplacing stays.
void Inject(const Faults& faults) {
  pending = faults;
  fsyncs = 0;
  renames = 0;
  exchanges = 0;
}

void BeforeReplacing(std::function<void()> moment) { beforeReplacing = std::move(moment); }

Counts CallCounts() { return {fsyncs.load(), renames.load(), exchanges.load()}; }

} // namespace fault_injection

namespace Tarsel::Core::detail::system {

using fault_injection::pending;

// Lets writeAfter bytes through, then fails once. With writeAfter 10, two writes of 8 return 8 and
// a short 2, the third fails, and the fourth is an ordinary write.
ssize_t write(int descriptor, const void* data, std::size_t count) {
  if (pending.writeError != 0) {
    if (pending.writeAfter == 0) {
      errno = pending.writeError;
      pending.writeError = 0;
      return -1;
    }
    count = std::min(count, pending.writeAfter);
    const ssize_t put = ::write(descriptor, data, count);
    if (put > 0)
      pending.writeAfter -= static_cast<std::size_t>(put);
    return put;
  }
  return ::write(descriptor, data, count);
}

// Closes for real first, so no descriptor leaks when a failure is reported. If the real close
// fails, its own error stands and the fault waits.
int close(int descriptor) {
  const int result = ::close(descriptor);
  if (pending.closeError != 0 && result == 0) {
    errno = pending.closeError;
    pending.closeError = 0;
    return -1;
  }
  return result;
}

int fsync(int descriptor) {
  ++fault_injection::fsyncs;
  if (pending.fsyncError != 0) {
    errno = pending.fsyncError;
    pending.fsyncError = 0;
    return -1;
  }
  return ::fsync(descriptor);
}

int openat(int folder, const char* path, int flags, mode_t mode) {
  // The tool tests ask for a file system without nameless files by name.
  if ((flags & O_TMPFILE) == O_TMPFILE && (pending.temporaryFileError != 0 || std::getenv("TARSEL_IO_NO_TMPFILE"))) {
    errno = pending.temporaryFileError != 0 ? pending.temporaryFileError : EOPNOTSUPP;
    return -1;
  }
  return ::openat(folder, path, flags, mode);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

// Counts attempts, not successes. An exchange that fails and is followed by a plain renameat gives
// two renames and one exchange.
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  ++fault_injection::renames;
  return ::renameat(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  ++fault_injection::renames;
  if ((flags & RENAME_EXCHANGE) != 0)
    ++fault_injection::exchanges;
  if ((flags & (RENAME_EXCHANGE | RENAME_NOREPLACE)) != 0) {
    if (pending.exchangeError != 0 || std::getenv("TARSEL_IO_NO_EXCHANGE")) {
      // EINVAL is what the kernel answers when a file system does not support the flag.
      errno = pending.exchangeError != 0 ? pending.exchangeError : EINVAL;
      return -1;
    }
  }
  return ::renameat2(fromFolder, from, toFolder, to, flags);
}

void BeforeReplacing() {
  if (fault_injection::beforeReplacing)
    fault_injection::beforeReplacing();
  // The tool tests' pause: FIFO.paused says that the tool is there; the
  // test changes the target, then opens the FIFO and closes it again.
  if (const char* fifo = std::getenv("TARSEL_IO_PAUSE_BEFORE_REPLACING")) {
    // Created before the FIFO is opened, because that open blocks until the test opens the other
    // end.
    const std::string paused = std::string(fifo) + ".paused";
    ::close(::open(paused.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const int descriptor = ::open(fifo, O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
      char byte;
      // read returns 0 once the test has closed its end, and that ends the pause.
      while (::read(descriptor, &byte, 1) > 0) {
      }
      ::close(descriptor);
    }
  }
}

} // namespace Tarsel::Core::detail::system
