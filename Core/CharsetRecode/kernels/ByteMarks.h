#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

// A set of byte values, one bit each: value v is bit v % 64 of word v / 64.
struct ByteSet {
  std::array<std::uint64_t, 4> words{};

  bool Has(unsigned char value) const { return (words[value >> 6] >> (value & 63) & 1) != 0; }
  void Add(unsigned char value) { words[value >> 6] |= std::uint64_t(1) << (value & 63); }
};

// The bytes of a run of 64-byte words, one bit a byte (bit i of word w for
// byte 64w + i): in `high` those from 0x80, in `feeds` the line feeds. It
// marks word after word of the `words` at `bytes` and stops before the
// first word that holds a value `known` lacks, which the caller takes by
// hand; returns how many words it marked. What an input scan needs of each
// byte, so that it looks at a line or a byte value only where it changes
// something. A vector path marks what the scalar one marks, and stops where
// it stops.
using ByteMarker = std::size_t (*)(const unsigned char* bytes, std::size_t words, const ByteSet& known,
                                   std::uint64_t* high, std::uint64_t* feeds);

// The marker's paths this processor runs, the scalar one first.
std::vector<VectorUnit> ByteMarkerPaths();

// The marker of a path of ByteMarkerPaths; VectorUnit::None is the scalar
// reference, as is a unit it has no path for.
ByteMarker ByteMarkerFor(VectorUnit unit);

// The marker this process takes: the widest path the processor runs, or the
// one CHARSETRECODE_PATH forces (or the widest below it).
ByteMarker ChosenByteMarker();

// The scalar reference, for one word of up to 64 bytes: its marks, every
// byte, whatever `known` holds.
void MarkWord(const unsigned char* bytes, std::size_t size, std::uint64_t& high, std::uint64_t& feeds);

} // namespace Tarsel::Core::kernels
