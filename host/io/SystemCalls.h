#pragma once

// The system calls through which the streams write, close, make durable and
// name their files, in one place: a test build replaces them with ones that
// fail on demand (a close that reports a deferred write error, a file system
// without O_TMPFILE, say), which no local file system does, and with a
// moment before a new file takes its target's place where a test can change
// the target under it.

#if defined(TARSEL_IO_SYSTEM_CALLS)
#include TARSEL_IO_SYSTEM_CALLS
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace Tarsel::Core::detail::system {
using ::close;
using ::fsync;
using ::linkat;
using ::openat;
using ::renameat;
using ::renameat2;
using ::write;

// Nothing happens there in a build that ships.
inline void BeforeReplacing() noexcept {}
} // namespace Tarsel::Core::detail::system
#endif
