#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Most text is mostly ASCII: copy runs of ASCII units eight or four at a time, and
// hand every other run to utfcpp, which validates it and throws
// utf8::invalid_utf16 with the offending unit. `out` must have room for
// three bytes a unit. Returns the end of what was written.
template <ByteOrder Order>
char* Utf16ToUtf8(const unsigned char* bytes, std::size_t units, char* out) {
  using Units = UnitIterator<Order>;
  // Per unit: the high byte must be 0 and the low byte below 0x80.
  constexpr std::uint64_t kNonAscii = Order == ByteOrder::LittleEndian ? 0xFF80FF80FF80FF80u : 0x80FF80FF80FF80FFu;
  constexpr int kLow = Order == ByteOrder::LittleEndian ? 0 : 1;

  std::size_t at = 0;
  while (at < units) {
#if defined(__SSE2__)
    // Eight units at a time: ASCII when no unit has a bit above 0x7F.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (at + 8 <= units) {
      __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * at));
      if (Order == ByteOrder::BigEndian)
        eight = _mm_or_si128(_mm_slli_epi16(eight, 8), _mm_srli_epi16(eight, 8));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, nonAscii), _mm_setzero_si128())) != 0xFFFF)
        break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
      out += 8;
      at += 8;
    }
#endif
    while (at + 4 <= units) {
      std::uint64_t word;
      std::memcpy(&word, bytes + 2 * at, sizeof word);
      if ((word & kNonAscii) != 0)
        break;
      const unsigned char* four = bytes + 2 * at + kLow;
      out[0] = static_cast<char>(four[0]);
      out[1] = static_cast<char>(four[2]);
      out[2] = static_cast<char>(four[4]);
      out[3] = static_cast<char>(four[6]);
      out += 4;
      at += 4;
    }
    while (at < units && *Units(bytes + 2 * at) < 0x80)
      *out++ = static_cast<char>(*Units(bytes + 2 * at++));
    if (at == units)
      break;

    std::size_t end = at + 1;
    while (end < units && *Units(bytes + 2 * end) >= 0x80)
      ++end;
    // A lead surrogate before an ASCII unit is invalid: let utfcpp see the
    // unit that follows it, which is the one it reports.
    if (end < units && IsLeadSurrogate(*Units(bytes + 2 * (end - 1))))
      ++end;
    out = utf8::utf16to8(Units(bytes + 2 * at), Units(bytes + 2 * end), out);
    at = end;
  }
  return out;
}

} // namespace Tarsel::Core::detail
