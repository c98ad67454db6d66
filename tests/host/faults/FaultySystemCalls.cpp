#include "FaultySystemCalls.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fault_injection {
namespace {
Faults pending;
}

void Inject(const Faults& faults) { pending = faults; }

} // namespace fault_injection

namespace Tarsel::Core::detail::system {

using fault_injection::pending;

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

int close(int descriptor) {
  const int result = ::close(descriptor);
  if (pending.closeError != 0 && result == 0) {
    errno = pending.closeError;
    pending.closeError = 0;
    return -1;
  }
  return result;
}

} // namespace Tarsel::Core::detail::system
