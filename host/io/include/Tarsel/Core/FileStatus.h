#pragma once

#include <cstdint>

#include <Tarsel/Core/FileIdentity.h>

namespace Tarsel::Core {

// What the system says of an open file at one moment: enough to tell what
// kind of file it is, who owns it, and whether it changed since.
struct FileStatus {
  FileIdentity identity;
  std::uint32_t mode = 0; // st_mode: the file's type and its permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t links = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  // st_ctime: moves with every change to the file, its attributes too.
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;

  bool IsRegular() const noexcept { return (mode & 0170000) == 0100000; }

  // Same file, same size, same modification time: nothing was written to it.
  bool SameContentAs(const FileStatus& other) const noexcept {
    return identity == other.identity && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }

  // The same content, the same links, and no change of any kind since: not
  // even to the attributes a replacement copied.
  bool UntouchedSince(const FileStatus& other) const noexcept {
    return SameContentAs(other) && links == other.links && changedSeconds == other.changedSeconds &&
           changedNanoseconds == other.changedNanoseconds;
  }
};

} // namespace Tarsel::Core
