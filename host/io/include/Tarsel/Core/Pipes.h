#pragma once

#include <cstddef>

#include <Tarsel/IoExport.h>

namespace Tarsel::Core {

// Widens the pipe that `descriptor` is an end of to the most this process
// may give a pipe (/proc/sys/fs/pipe-max-size), or to as much of it as the
// system grants: a pipe of its default size wakes the other end for every
// 64 KiB. Returns what the pipe holds then; 0 for a descriptor that is no
// pipe, which is left as it is.
TARSEL_IO_EXPORT std::size_t WidenPipe(int descriptor) noexcept;

// What the pipe that `descriptor` is an end of holds; 0 for no pipe.
TARSEL_IO_EXPORT std::size_t PipeCapacity(int descriptor) noexcept;

} // namespace Tarsel::Core
