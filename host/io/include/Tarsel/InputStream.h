#pragma once

#include <cstdint>

#include <Tarsel/IoExport.h>

namespace Tarsel {

class TARSEL_IO_EXPORT IInputStream {
public:
  // Places up to `count` bytes at the start of `buffer` and returns how many;
  // fewer only at the end of the input, 0 once it is reached.
  virtual std::uint64_t Read(void* buffer, std::uint64_t count) = 0;

protected:
  virtual ~IInputStream();
};

} // namespace Tarsel
