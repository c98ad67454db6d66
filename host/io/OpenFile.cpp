/*
 * Turns a path into a descriptor that the caller must close, adding close-on-exec to the given
 * flags.
 */
#include "OpenFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "SystemError.h"

namespace Tarsel::Core::detail {

int OpenFile(const ioPath& path, int flags, const char* action) {
  if (std::strlen(path.c_str()) != path.size())
    TARSEL_THROW_SYSTEM_ERROR(action, path, EINVAL);
  int descriptor;
  // The mode matters only when the flags create a file, and the umask still reduces it.
  do
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR(action, path, errno);
  return descriptor;
}

} // namespace Tarsel::Core::detail
