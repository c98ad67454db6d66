#pragma once

// The system calls of the host layer's streams, for a build of it that
// fails them on demand: what a network file system does and a local one
// never does, such as reporting a deferred write error at close, or lacking
// O_TMPFILE; and a pause before a new file takes its target's place.

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace Tarsel::Core::detail::system {
ssize_t write(int descriptor, const void* data, std::size_t count);
int close(int descriptor);
int fsync(int descriptor);
int openat(int folder, const char* path, int flags, mode_t mode);
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int renameat(int fromFolder, const char* from, int toFolder, const char* to);
// With TARSEL_IO_NO_EXCHANGE set, or exchangeError injected, an exchange
// or a rename that must not replace fails as on a file system without
// renameat2's flags (EINVAL).
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags);
// Called just before the system call that puts a new file in place (the
// exchange, or the rename): runs what a test asked to run there; in a
// process started by a tool test, with TARSEL_IO_PAUSE_BEFORE_REPLACING
// naming a FIFO, waits until a writer has opened and closed it.
void BeforeReplacing();
} // namespace Tarsel::Core::detail::system

namespace fault_injection {

struct Faults {
  int closeError = 0;        // the next close closes, then fails with this
  int writeError = 0;        // the next write fails with this, taking nothing...
  std::size_t writeAfter = 0; // ...once this many more bytes are written
  int temporaryFileError = 0; // every open with O_TMPFILE fails with this (as with
                              // TARSEL_IO_NO_TMPFILE set, EOPNOTSUPP)
  int fsyncError = 0;        // the next fsync fails with this
  int exchangeError = 0;     // every exchange of names, and every rename that must not replace, fails with this
};

// Replaces the faults to come; Faults{} ends them.
void Inject(const Faults& faults);

// Runs `moment` just before each new file takes its target's place, until
// replaced; an empty function ends it.
void BeforeReplacing(std::function<void()> moment);

// How many times each call was made since the last Inject.
struct Counts {
  int fsyncs = 0;
  int renames = 0;   // renames and exchanges, those refused too
  int exchanges = 0; // exchanges alone
};
Counts CallCounts();

} // namespace fault_injection
