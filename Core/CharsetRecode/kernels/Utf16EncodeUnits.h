#pragma once

// What every encoder path shares: a unit stored in its byte order, and the
// UTF-16 of text already known to be well-formed UTF-8, one character at a
// time, which the vector paths take over between their blocks.

#include <cstddef>
#include <cstdint>

#include "Utf16Decode.h"

namespace Tarsel::Core::kernels::utf16_encode {

template <ByteOrder Order>
inline unsigned char* StoreUnit(unsigned char* out, std::uint32_t unit) {
  if (Order == ByteOrder::LittleEndian) {
    out[0] = static_cast<unsigned char>(unit);
    out[1] = static_cast<unsigned char>(unit >> 8);
  } else {
    out[0] = static_cast<unsigned char>(unit >> 8);
    out[1] = static_cast<unsigned char>(unit);
  }
  return out + 2;
}

template <ByteOrder Order>
inline unsigned char* StoreCodePoint(unsigned char* out, std::uint32_t codePoint) {
  if (codePoint < 0x10000)
    return StoreUnit<Order>(out, codePoint);
  codePoint -= 0x10000;
  out = StoreUnit<Order>(out, 0xD800 | codePoint >> 10);
  return StoreUnit<Order>(out, 0xDC00 | (codePoint & 0x3FF));
}

// The character at `text[at]`, well-formed and whole, stored; `at` moves past it.
template <ByteOrder Order>
inline unsigned char* EncodeWellFormed(const unsigned char* text, std::size_t& at, unsigned char* out) {
  const unsigned lead = text[at];
  if (lead < 0x80) {
    ++at;
    return StoreUnit<Order>(out, lead);
  }
  if (lead < 0xE0) {
    const std::uint32_t c = (lead & 0x1Fu) << 6 | (text[at + 1] & 0x3Fu);
    at += 2;
    return StoreUnit<Order>(out, c);
  }
  if (lead < 0xF0) {
    const std::uint32_t c = (lead & 0x0Fu) << 12 | (text[at + 1] & 0x3Fu) << 6 | (text[at + 2] & 0x3Fu);
    at += 3;
    return StoreUnit<Order>(out, c);
  }
  const std::uint32_t c = (lead & 0x07u) << 18 | (text[at + 1] & 0x3Fu) << 12 | (text[at + 2] & 0x3Fu) << 6 |
                          (text[at + 3] & 0x3Fu);
  at += 4;
  return StoreCodePoint<Order>(out, c);
}

} // namespace Tarsel::Core::kernels::utf16_encode
