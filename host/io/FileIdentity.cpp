#include <Tarsel/Core/FileIdentity.h>

#include <sys/stat.h>

#include <cstring>

namespace Tarsel::Core {

namespace {

// A path with a zero byte in it names no file: the system would stop there.
bool Examine(const ioPath& path, struct stat& status) noexcept {
  const char* bytes = path.c_str();
  return std::strlen(bytes) == path.size() && ::stat(bytes, &status) == 0;
}

} // namespace

bool IsSameFile(const ioPath& first, const ioPath& second) noexcept {
  struct stat a {};
  struct stat b {};
  return Examine(first, a) && Examine(second, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace Tarsel::Core
