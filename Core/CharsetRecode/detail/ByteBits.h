#pragma once

// Bit masks of 64 bytes at once, one bit a byte (bit i for byte i): with
// SSE2 sixteen bytes at a time, elsewhere byte by byte.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tarsel::Core::detail {

// Where a byte is 0x80 or above.
inline std::uint64_t NonAsciiBits(const unsigned char* bytes) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  for (int block = 0; block < 4; ++block) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * block));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * block);
  }
#else
  for (int at = 0; at < 64; ++at)
    bits |= static_cast<std::uint64_t>(bytes[at] >> 7) << at;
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
  for (int at = 0; at < 64; ++at) {
    const unsigned char byte = bytes[at];
    bits |= static_cast<std::uint64_t>(byte >= 0x80 || byte == others[0] || byte == others[1]) << at;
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
  for (int at = 0; at < 64; ++at)
    bits |= static_cast<std::uint64_t>(bytes[at] == two[0] || bytes[at] == two[1]) << at;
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
