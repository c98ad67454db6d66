#pragma once

#include <Tarsel/Export.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

// True when both paths exist and name the same file (same device and inode,
// links followed). A path that cannot be examined names no file.
TARSEL_EXPORT bool IsSameFile(const ioPath& first, const ioPath& second) noexcept;

} // namespace Tarsel::Core
