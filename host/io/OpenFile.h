#pragma once

#include <Tarsel/ioPath.h>

namespace Tarsel::Core::detail {

// Opens `path` with open(2)'s `flags`, retrying when interrupted. Throws
// IOException "<action> '<path>': <reason>" when the system refuses, and for
// a path with a zero byte in it, which the system would read only up to
// that byte: a different file than the one named.
int OpenFile(const ioPath& path, int flags, const char* action);

} // namespace Tarsel::Core::detail
