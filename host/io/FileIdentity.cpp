/*
 * Reduces what stat and fstat report to the fields of FileStatus, and tells by device and inode
 * number whether two names lead to one file. IdentityOf goes through StatusOf and StatusFrom, so
 * an identity taken from a descriptor and one taken from a path are built by the same function and
 * can be compared.
 */
#include <Tarsel/Core/FileIdentity.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "DescriptorIdentity.h"
#include "SystemError.h"

namespace Tarsel::Core {

namespace {

// A path with a zero byte in it names no file: the system would stop there.
bool Examine(const ioPath& path, struct stat& status) noexcept {
  const char* bytes = path.c_str();
  return std::strlen(bytes) == path.size() && ::stat(bytes, &status) == 0;
}

// Both numbers are needed, since an inode number is unique only within its own file system.
FileIdentity IdentityFrom(const struct stat& status) noexcept {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

// stat follows symbolic links, so a link and its target count as the same file, as do two hard
// links. A path that cannot be examined makes the answer false, even when both paths are equal.
bool IsSameFile(const ioPath& first, const ioPath& second) noexcept {
  struct stat a {};
  struct stat b {};
  return Examine(first, a) && Examine(second, b) && IdentityFrom(a) == IdentityFrom(b);
}

namespace detail {

FileIdentity IdentityOf(int descriptor, const ioPath& path) { return StatusOf(descriptor, path).identity; }

FileStatus StatusOf(int descriptor, const ioPath& path) {
  struct stat status {};
  // A negative descriptor is reported as EBADF without asking the system.
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot examine", path, EBADF);
  if (::fstat(descriptor, &status) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot examine", path, errno);
  return StatusFrom(status);
}

FileStatus StatusFrom(const struct stat& status) noexcept {
  FileStatus result;
  result.identity = IdentityFrom(status);
  result.mode = static_cast<std::uint32_t>(status.st_mode);
  result.owner = static_cast<std::uint32_t>(status.st_uid);
  result.group = static_cast<std::uint32_t>(status.st_gid);
  result.links = static_cast<std::uint64_t>(status.st_nlink);
  result.size = static_cast<std::uint64_t>(status.st_size);
  result.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  result.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  result.changedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
  result.changedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
  return result;
}

} // namespace detail
} // namespace Tarsel::Core
