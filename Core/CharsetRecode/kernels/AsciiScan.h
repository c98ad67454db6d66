#pragma once

// The one scan for ASCII, eight bytes in a word: the scalar check, the
// input scan and the byte masks read words through it; inline, as the byte
// masks are.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Tarsel::Core::kernels {

// Eight bytes as a word, byte i in bits 8i to 8i + 7 on any byte order.
inline std::uint64_t EightBytes(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

inline constexpr std::uint64_t kHighBitOfEachByte = 0x8080808080808080u;

// How many of the first of `size` bytes are ASCII (below 0x80).
inline std::size_t AsciiPrefix(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8)
    if (const std::uint64_t high = EightBytes(bytes + at) & kHighBitOfEachByte)
      return at + static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
  while (at < size && bytes[at] < 0x80)
    ++at;
  return at;
}

} // namespace Tarsel::Core::kernels
