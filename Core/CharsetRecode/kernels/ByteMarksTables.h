#pragma once

// A byte set as the vector paths look values up in it, sixteen bytes each
// table: a value's low four bits choose a byte of `rows` (its high four
// bits below 8) or of `highRows` (from 8), and the high four bits choose
// which bit of that byte is the value's (`bits`). Two byte shuffles and a
// test say for every byte of a vector at once whether the set holds it.

#include <cstdint>

#include "ByteMarks.h"

namespace Tarsel::Core::kernels {

struct ByteSetRows {
  alignas(16) std::uint8_t rows[16];
  alignas(16) std::uint8_t highRows[16];
  alignas(16) std::uint8_t bits[16];
};

inline ByteSetRows RowsOf(const ByteSet& set) {
  ByteSetRows made{};
  for (unsigned value = 0; value < 256; ++value) {
    const unsigned low = value & 15;
    const unsigned high = value >> 4;
    if (set.Has(static_cast<unsigned char>(value)))
      (high < 8 ? made.rows : made.highRows)[low] |= static_cast<std::uint8_t>(1u << (high & 7));
  }
  for (unsigned high = 0; high < 16; ++high)
    made.bits[high] = static_cast<std::uint8_t>(1u << (high & 7));
  return made;
}

} // namespace Tarsel::Core::kernels
