#pragma once

// The pieces every decoder path shares: encoding one unit, passing a
// surrogate sequence to utfcpp, and the scalar decoder that finishes what a
// vector path leaves. Included by the decoder sources only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <utf8/checked.h>

#include <CharsetRecode/InvalidUtf16Sequence.h>
#include "Utf16Decoder.h"

namespace Tarsel::Core::detail {

inline bool IsSurrogate(std::uint16_t unit) { return (unit & 0xF800) == 0xD800; }

// One unit of the Basic Multilingual Plane that is no surrogate.
inline char* EncodeBmpUnit(std::uint16_t unit, char* out) {
  if (unit < 0x80) {
    *out++ = static_cast<char>(unit);
  } else if (unit < 0x800) {
    *out++ = static_cast<char>(0xC0 | unit >> 6);
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | unit >> 12);
    *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

// The surrogate at `at` and the unit after it, when there is one: a pair,
// or the invalid sequence that begins at `at`. Advances `at` past the pair.
template <ByteOrder Order>
char* EncodeSurrogatePair(const unsigned char* bytes, std::size_t& at, std::size_t units, char* out,
                          std::uint64_t offset, std::uint64_t converted) {
  using Units = UnitIterator<Order>;
  const std::uint16_t lead = *Units(bytes + 2 * at);
  if (IsLeadSurrogate(lead) && at + 1 < units) {
    const std::uint16_t trail = *Units(bytes + 2 * (at + 1));
    if ((trail & 0xFC00) == 0xDC00) {
      const std::uint32_t cp = 0x10000 + ((lead - 0xD800u) << 10) + (trail - 0xDC00u);
      out[0] = static_cast<char>(0xF0 | cp >> 18);
      out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out[3] = static_cast<char>(0x80 | (cp & 0x3F));
      at += 2;
      return out + 4;
    }
  }
  // Every invalid sequence goes to utfcpp, whose exception names the unit.
  const std::size_t end = std::min(at + 2, units);
  try {
    out = utf8::utf16to8(Units(bytes + 2 * at), Units(bytes + 2 * end), out);
  } catch (const utf8::invalid_utf16& invalid) {
    throw InvalidUtf16Sequence(invalid.utf16_word(), offset + 2 * at, converted);
  }
  at = end;
  return out;
}

// The unit at `at`, or the pair it begins. Advances `at` past it.
template <ByteOrder Order>
char* EncodeUnit(const unsigned char* bytes, std::size_t& at, std::size_t units, char* out, std::uint64_t offset,
                 std::uint64_t converted) {
  const std::uint16_t unit = *UnitIterator<Order>(bytes + 2 * at);
  if (IsSurrogate(unit))
    return EncodeSurrogatePair<Order>(bytes, at, units, out, offset, converted);
  ++at;
  return EncodeBmpUnit(unit, out);
}

template <ByteOrder Order>
char* DecodeScalar(const unsigned char* bytes, std::size_t units, char* out, std::uint64_t offset,
                   std::uint64_t converted) {
  // Per unit: the high byte must be 0 and the low byte below 0x80. The
  // word is loaded in the host's byte order, so the mask is laid out in
  // memory as the units' bytes are, whatever the host.
  constexpr int kLow = Order == ByteOrder::LittleEndian ? 0 : 1;
  static constexpr unsigned char kNonAsciiBytes[8] = {
      kLow == 0 ? 0x80 : 0xFF, kLow == 0 ? 0xFF : 0x80, kLow == 0 ? 0x80 : 0xFF, kLow == 0 ? 0xFF : 0x80,
      kLow == 0 ? 0x80 : 0xFF, kLow == 0 ? 0xFF : 0x80, kLow == 0 ? 0x80 : 0xFF, kLow == 0 ? 0xFF : 0x80};
  std::uint64_t kNonAscii;
  std::memcpy(&kNonAscii, kNonAsciiBytes, sizeof kNonAscii);
  std::size_t at = 0;
  while (at < units) {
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
    if (at == units)
      break;
    out = EncodeUnit<Order>(bytes, at, units, out, offset, converted);
  }
  return out;
}

} // namespace Tarsel::Core::detail
