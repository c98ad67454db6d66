#pragma once

// Bit masks of 64 bytes at once, one bit a byte (bit i for byte i): with
// SSE2 sixteen bytes at a time, elsewhere eight in a word.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "../kernels/AsciiScan.h"

namespace Tarsel::Core::detail {

#if !defined(__SSE2__)
using kernels::EightBytes;

// The high bit of each byte of `word`, bit i from byte i: the multiplication
// moves each into the top byte, where no two meet.
inline std::uint64_t HighBits(std::uint64_t word) {
  return (((word >> 7) & 0x0101010101010101u) * 0x0102040810204080u) >> 56;
}

// 0x80 in each byte of `word` that is zero, and 0 in the others.
inline std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

inline std::uint64_t EachByte(unsigned char byte) { return 0x0101010101010101u * byte; }
#endif

// Where a byte is 0x80 or above.
inline std::uint64_t NonAsciiBits(const unsigned char* bytes) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  for (int block = 0; block < 4; ++block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * block);
  }
#else
  for (int word = 0; word < 8; ++word)
    bits |= HighBits(EightBytes(bytes + 8 * word)) << (8 * word);
#endif
  return bits;
}

// Where a byte is 0x80 or above, or one of `others`.
inline std::uint64_t NonAsciiOrBits(const unsigned char* bytes, const unsigned char* others) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i other0 = _mm_set1_epi8(static_cast<char>(others[0]));
  const __m128i other1 = _mm_set1_epi8(static_cast<char>(others[1]));
  for (int block = 0; block < 4; ++block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    const __m128i marked = _mm_or_si128(v, _mm_or_si128(_mm_cmpeq_epi8(v, other0), _mm_cmpeq_epi8(v, other1)));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marked))) << (16 * block);
  }
#else
  for (int word = 0; word < 8; ++word) {
    const std::uint64_t eight = EightBytes(bytes + 8 * word);
    const std::uint64_t marked = eight | ZeroBytes(eight ^ EachByte(others[0])) | ZeroBytes(eight ^ EachByte(others[1]));
    bits |= HighBits(marked) << (8 * word);
  }
#endif
  return bits;
}

// Where a byte is one of `two`.
inline std::uint64_t EqualBits(const unsigned char* bytes, const unsigned char* two) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(two[0]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(two[1]));
  for (int block = 0; block < 4; ++block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    const __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal))) << (16 * block);
  }
#else
  for (int word = 0; word < 8; ++word) {
    const std::uint64_t eight = EightBytes(bytes + 8 * word);
    bits |= HighBits(ZeroBytes(eight ^ EachByte(two[0])) | ZeroBytes(eight ^ EachByte(two[1]))) << (8 * word);
  }
#endif
  return bits;
}

// Where a byte is in [first[0], last[0]] or [first[1], last[1]], each bound
// 0x80 or above.
inline std::uint64_t InRangesBits(const unsigned char* bytes, const unsigned char* first, const unsigned char* last) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  // Signed compares: 0x80..0xFF become -128..-1, in order.
  const __m128i first0 = _mm_set1_epi8(static_cast<char>(first[0]));
  const __m128i last0 = _mm_set1_epi8(static_cast<char>(last[0]));
  const __m128i first1 = _mm_set1_epi8(static_cast<char>(first[1]));
  const __m128i last1 = _mm_set1_epi8(static_cast<char>(last[1]));
  for (int block = 0; block < 4; ++block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    const __m128i out0 = _mm_or_si128(_mm_cmplt_epi8(v, first0), _mm_cmpgt_epi8(v, last0));
    const __m128i out1 = _mm_or_si128(_mm_cmplt_epi8(v, first1), _mm_cmpgt_epi8(v, last1));
    const unsigned outside = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(out0, out1)));
    bits |= static_cast<std::uint64_t>(~outside & 0xFFFFu) << (16 * block);
  }
#else
  for (int at = 0; at < 64; ++at) {
    const unsigned char byte = bytes[at];
    const bool in = (byte >= first[0] && byte <= last[0]) || (byte >= first[1] && byte <= last[1]);
    bits |= static_cast<std::uint64_t>(in) << at;
  }
#endif
  return bits;
}

// Given the lead bytes of 64 that begin at a character, where the second
// byte of a pair is: a lead begins a pair unless it is a pair's second
// byte, so in a run of leads every other one does, from the run's first.
// Leads are at most the bytes a pair may begin with; the bytes after them
// are whatever the charset has there.
inline std::uint64_t PairSecondBits(std::uint64_t leads) {
  constexpr std::uint64_t kEven = 0x5555555555555555u;
  const std::uint64_t runStarts = leads & ~(leads << 1);
  // Adding a run's first bit clears the run: what is left began at an odd place.
  const std::uint64_t fromOdd = leads & (leads + (runStarts & kEven));
  const std::uint64_t fromEven = leads & ~fromOdd;
  return ((fromEven << 1) & ~kEven) | ((fromOdd << 1) & kEven);
}

} // namespace Tarsel::Core::detail
