#pragma once

#include <cstddef>

namespace Tarsel::Core::detail {

// A character and the one byte iconv writes it as.
struct ReverseCharsetEntry {
  char32_t character;
  unsigned char byte;
};

// A single-byte charset's entries: `count` of them from `first`, in the
// order of their characters.
struct ReverseCharsetTableData {
  const char* charset;
  std::size_t first;
  std::size_t count;
};

// Written by scripts/make-reverse-charset-tables.
extern const ReverseCharsetEntry kReverseCharsetEntries[];
extern const ReverseCharsetTableData kReverseCharsetTables[];
extern const std::size_t kReverseCharsetTableCount;

} // namespace Tarsel::Core::detail
