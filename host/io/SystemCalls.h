#pragma once

// The system calls through which the streams write and close, in one place:
// a test build replaces them with ones that fail on demand (a close that
// reports a deferred write error, say), which no local file system does.

#if defined(TARSEL_IO_SYSTEM_CALLS)
#include TARSEL_IO_SYSTEM_CALLS
#else
#include <unistd.h>

namespace Tarsel::Core::detail::system {
using ::close;
using ::write;
} // namespace Tarsel::Core::detail::system
#endif
