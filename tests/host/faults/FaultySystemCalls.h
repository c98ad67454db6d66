#pragma once

// The system calls of the host layer's streams, for a build of it that
// fails them on demand: what a network file system does and a local one
// never does, such as reporting a deferred write error at close.

#include <sys/types.h>

#include <cstddef>

namespace Tarsel::Core::detail::system {
ssize_t write(int descriptor, const void* data, std::size_t count);
int close(int descriptor);
} // namespace Tarsel::Core::detail::system

namespace fault_injection {

struct Faults {
  int closeError = 0;        // the next close closes, then fails with this
  int writeError = 0;        // the next write fails with this, taking nothing...
  std::size_t writeAfter = 0; // ...once this many more bytes are written
};

// Replaces the faults to come; Faults{} ends them.
void Inject(const Faults& faults);

} // namespace fault_injection
