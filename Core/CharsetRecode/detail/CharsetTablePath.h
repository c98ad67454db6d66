#pragma once

#include <iconv.h>

#include <cstddef>
#include <functional>

#include "CharsetTable.h"

namespace Tarsel::Core::detail {

// Where the table path stopped in a buffer: at its end, at a sequence that
// the end of the buffer cuts or that iconv refuses (iconv takes the bytes
// from there, and reports the error or carries the sequence over), or,
// with `iconvFromHere`, where iconv must go on for the rest of the text:
// a sequence that shifted its state or held a letter back.
struct TableStop {
  std::size_t at;
  bool iconvFromHere;
};

// Converts `bytes` from `at` by the table, and each sequence the table does
// not cover through iconv alone, from its initial state, so that the output
// is iconv's. UTF-8 goes to `out` (`room` bytes) and to `write` whenever
// the room runs short, and all of it before the return.
TableStop ConvertByTable(CharsetTable& table, iconv_t converter, const unsigned char* bytes, std::size_t at,
                         std::size_t size, char* out, std::size_t room,
                         const std::function<void(const char*, std::size_t)>& write);

} // namespace Tarsel::Core::detail
