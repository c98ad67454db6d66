#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "KernelStatus.h"
#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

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

// Writes the UTF-8 form of `units` code units at `out`, up to the first
// sequence that is not well-formed UTF-16: a lone trail surrogate, a lead
// followed by no trail (CutAtEnd when the input ends on the lead). `out`
// must have room for three bytes a unit and kDecoderSlack more, which the
// vector paths may scribble on; what the result counts as written is the
// UTF-8 of the units before the sequence, exactly.
using Utf16Decoder = Utf16DecodeResult (*)(const unsigned char* bytes, std::size_t units, char* out);

inline constexpr std::size_t kDecoderSlack = 64;

// The decoder's paths this processor runs, the scalar one first.
std::vector<VectorUnit> Utf16DecodePaths();

// The decoder of a path of Utf16DecodePaths; VectorUnit::None is the scalar
// reference, which every machine runs.
Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order);

// The decoder of the path this process takes (KernelDispatch).
Utf16Decoder ChosenDecoder(ByteOrder order);

} // namespace Tarsel::Core::kernels
