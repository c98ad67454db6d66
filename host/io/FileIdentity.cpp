#include <Tarsel/Core/FileIdentity.h>

#include <sys/stat.h>

namespace Tarsel::Core {

bool IsSameFile(const ioPath& first, const ioPath& second) noexcept {
  struct stat a {};
  struct stat b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

} // namespace Tarsel::Core
