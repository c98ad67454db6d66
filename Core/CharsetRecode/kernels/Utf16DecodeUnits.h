#pragma once

// What every decoder path shares: encoding one unit or one pair, telling
// why a surrogate begins no pair, and the scalar loop that is the reference
// and finishes what a vector path leaves. Included by the decoder sources
// only.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Utf16Decode.h"

namespace Tarsel::Core::kernels {

inline bool IsSurrogate(std::uint16_t unit) { return (unit & 0xF800) == 0xD800; }
inline bool IsTrailSurrogate(std::uint16_t unit) { return (unit & 0xFC00) == 0xDC00; }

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

inline char* EncodePair(std::uint16_t lead, std::uint16_t trail, char* out) {
  const std::uint32_t cp = 0x10000 + ((lead - 0xD800u) << 10) + (trail - 0xDC00u);
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return out + 4;
}

// The result for a surrogate at `at` that begins no pair, `written` bytes
// having been written for the units before it. The unit named is the one
// that breaks the sequence: the lone trail, or the unit after a lead, or
// the lead itself when the input ends on it.
template <ByteOrder Order>
Utf16DecodeResult BrokenAt(const unsigned char* bytes, std::size_t at, std::size_t units, std::size_t written) {
  using Units = UnitIterator<Order>;
  const std::uint16_t first = *Units(bytes + 2 * at);
  if (!IsLeadSurrogate(first))
    return {KernelStatus::InvalidSequence, at, written, first};
  if (at + 1 == units)
    return {KernelStatus::CutAtEnd, at, written, first};
  return {KernelStatus::InvalidSequence, at, written, *Units(bytes + 2 * (at + 1))};
}

// The surrogate at `at` and the unit after it, when they are a pair:
// written, and `at` advanced past them. Otherwise false, nothing written.
template <ByteOrder Order>
inline bool EncodeSurrogatePair(const unsigned char* bytes, std::size_t& at, std::size_t units, char*& out) {
  using Units = UnitIterator<Order>;
  const std::uint16_t lead = *Units(bytes + 2 * at);
  if (!IsLeadSurrogate(lead) || at + 1 >= units)
    return false;
  const std::uint16_t trail = *Units(bytes + 2 * (at + 1));
  if (!IsTrailSurrogate(trail))
    return false;
  out = EncodePair(lead, trail, out);
  at += 2;
  return true;
}

// The unit at `at`, or the pair it begins; false where it begins no pair.
template <ByteOrder Order>
inline bool EncodeUnit(const unsigned char* bytes, std::size_t& at, std::size_t units, char*& out) {
  const std::uint16_t unit = *UnitIterator<Order>(bytes + 2 * at);
  if (IsSurrogate(unit))
    return EncodeSurrogatePair<Order>(bytes, at, units, out);
  ++at;
  out = EncodeBmpUnit(unit, out);
  return true;
}

// The result for the whole input, from that of a path run on the units
// from `at` on, after `written` bytes for those before.
inline Utf16DecodeResult After(std::size_t at, std::size_t written, const Utf16DecodeResult& rest) {
  return {rest.status, at + rest.units, written + rest.written, rest.unit};
}

inline Utf16DecodeResult Finished(std::size_t units, std::size_t written) {
  return {KernelStatus::Ok, units, written, 0};
}

template <ByteOrder Order>
Utf16DecodeResult DecodeScalar(const unsigned char* bytes, std::size_t units, char* out) {
  char* const start = out;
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
    if (!EncodeUnit<Order>(bytes, at, units, out))
      return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
  }
  return Finished(units, static_cast<std::size_t>(out - start));
}

} // namespace Tarsel::Core::kernels
