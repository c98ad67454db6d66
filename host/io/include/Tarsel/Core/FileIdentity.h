#pragma once

#include <cstdint>

#include <Tarsel/IoExport.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

// Which file an open stream reads or writes: its device and inode. Two
// streams with equal identities are one file, whatever their paths said.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) noexcept {
    return a.device == b.device && a.inode == b.inode;
  }
  friend bool operator!=(const FileIdentity& a, const FileIdentity& b) noexcept { return !(a == b); }
};

// True when both paths exist and name the same file (same device and inode,
// links followed). A path that cannot be examined names no file. The answer
// may be stale by the time a caller acts on it: to keep a writer off a file
// being read, compare the identities of the open streams instead.
TARSEL_IO_EXPORT bool IsSameFile(const ioPath& first, const ioPath& second) noexcept;

} // namespace Tarsel::Core
