#pragma once

#include <cstdint>

#include <Tarsel/IoExport.h>

namespace Tarsel {

class TARSEL_IO_EXPORT IOutputStream {
public:
  // Hands `count` bytes to the system and returns how many it took; any
  // other answer than `count` means the write failed part way.
  virtual std::uint64_t Write(const void* data, std::uint64_t count) = 0;

protected:
  virtual ~IOutputStream();
};

} // namespace Tarsel
