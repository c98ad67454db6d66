#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "VectorUnit.h"

namespace Tarsel::Core::detail {

enum class ByteOrder { LittleEndian, BigEndian };

// Reads UTF-16 code units of the given byte order from a byte buffer that
// need not be aligned.
template <ByteOrder Order>
class UnitIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::uint16_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::uint16_t*;
  using reference = std::uint16_t;

  explicit UnitIterator(const unsigned char* bytes) : bytes_(bytes) {}

  std::uint16_t operator*() const {
    return Order == ByteOrder::LittleEndian ? static_cast<std::uint16_t>(bytes_[0] | bytes_[1] << 8)
                                            : static_cast<std::uint16_t>(bytes_[0] << 8 | bytes_[1]);
  }
  UnitIterator& operator++() {
    bytes_ += 2;
    return *this;
  }
  UnitIterator operator++(int) {
    UnitIterator before = *this;
    bytes_ += 2;
    return before;
  }
  bool operator==(const UnitIterator& other) const { return bytes_ == other.bytes_; }
  bool operator!=(const UnitIterator& other) const { return bytes_ != other.bytes_; }

private:
  const unsigned char* bytes_;
};

inline bool IsLeadSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A lead surrogate that ends a read waits for its trail unit in the next
// one, unless a lead stands before it: that pair is invalid already, and the
// decoder must see both to name the unit that breaks it.
template <ByteOrder Order>
bool HoldsBackLastUnit(const unsigned char* bytes, std::size_t units) {
  using Units = UnitIterator<Order>;
  return units != 0 && IsLeadSurrogate(*Units(bytes + 2 * (units - 1))) &&
         (units == 1 || !IsLeadSurrogate(*Units(bytes + 2 * (units - 2))));
}

// Writes the UTF-8 form of `units` code units at `out` and returns its end.
// `out` must have room for three bytes a unit and kDecoderSlack more, which
// the vector paths may scribble on. Surrogates go to utfcpp, which validates
// them; the first invalid sequence raises InvalidUtf16Sequence with the unit
// utfcpp names, the byte offset where the sequence begins (`offset` being
// that of `bytes[0]` in the file) and `converted`, how much of the input
// the output already holds.
using Utf16Decoder = char* (*)(const unsigned char* bytes, std::size_t units, char* out, std::uint64_t offset,
                               std::uint64_t converted);

inline constexpr std::size_t kDecoderSlack = 64;

// The units this build has a decoder for and this processor can run.
std::vector<VectorUnit> RunnableVectorUnits();

// The decoder for a unit of RunnableVectorUnits; VectorUnit::None is the
// scalar one, which every machine runs.
Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order);

// The decoder CHARSETRECODE_PATH forces, else the fastest runnable one as
// measured on this machine, chosen once.
Utf16Decoder BestDecoder(ByteOrder order);

} // namespace Tarsel::Core::detail
