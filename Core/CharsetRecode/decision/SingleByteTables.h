#pragma once

#include <cstddef>

namespace Tarsel::Core::decision {

// What no character is.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// A single-byte charset's reading of each byte, as iconv reads it.
struct SingleByteTable {
  const char* charset;
  char32_t characters[256]; // kNoCharacter where the charset has none
};

// Written by scripts/make-charset-tables.
extern const SingleByteTable kSingleByteTables[];
extern const std::size_t kSingleByteTableCount;

} // namespace Tarsel::Core::decision
