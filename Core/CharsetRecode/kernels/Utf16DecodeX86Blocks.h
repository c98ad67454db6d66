#pragma once

// The pieces the x86 decoders share: telling a block's units apart, their
// UTF-8 bytes in vector lanes, and the shuffles that pack those lanes into
// a run of UTF-8. The AVX2 and AVX-512 paths encode mixed blocks with the
// SSSE3 pieces. Every function that uses more than SSE2 carries its
// target, so that nothing else is compiled for a newer processor.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "Utf16Decode.h"

namespace Tarsel::Core::kernels::x86 {

// One bit a unit: which are not ASCII, which take three bytes (surrogates
// do not), which are surrogates, which are lead surrogates.
struct Kinds {
  unsigned nonAscii;
  unsigned threeByte;
  unsigned surrogate;
  unsigned lead;
};

inline unsigned UnitBits(__m128i wordMask) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(wordMask, wordMask))) & 0xFF;
}

inline Kinds KindsOf(__m128i units) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top5 = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
  const __m128i top6 = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFC00)));
  const unsigned surrogate = UnitBits(_mm_cmpeq_epi16(top5, _mm_set1_epi16(static_cast<short>(0xD800))));
  return {~UnitBits(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero)) & 0xFF,
          ~UnitBits(_mm_cmpeq_epi16(top5, zero)) & ~surrogate & 0xFF, surrogate,
          UnitBits(_mm_cmpeq_epi16(top6, _mm_set1_epi16(static_cast<short>(0xD800))))};
}

template <ByteOrder Order>
inline __m128i LoadUnitsSse2(const unsigned char* bytes) {
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  if (Order == ByteOrder::LittleEndian)
    return units;
  return _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
}

// Each unit's UTF-8 bytes, first byte lowest, in a 32-bit lane of its own:
// units 0 to 3 in `low`, 4 to 7 in `high`. A surrogate pair takes two
// lanes: the lead the first two bytes of its four-byte form, the trail the
// last two, for which it needs the unit before it, from `previous`. Lanes
// of surrogates that are not such a pair hold nothing of use.
inline void Utf8Lanes(__m128i units, __m128i previous, __m128i& low, __m128i& high) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i continuation = _mm_set1_epi16(static_cast<short>(0x80));
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
  const __m128i upToTwo = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))), zero);
  const __m128i top6 = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFC00)));
  const __m128i lead = _mm_cmpeq_epi16(top6, _mm_set1_epi16(static_cast<short>(0xD800)));
  const __m128i trail = _mm_cmpeq_epi16(top6, _mm_set1_epi16(static_cast<short>(0xDC00)));
  const __m128i last = _mm_or_si128(_mm_and_si128(units, low6), continuation);
  const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(units, 6), low6), continuation);
  const __m128i leadOfTwo = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
  const __m128i leadOfThree = _mm_or_si128(_mm_srli_epi16(units, 12), _mm_set1_epi16(0xE0));
  __m128i first = _mm_or_si128(_mm_and_si128(upToTwo, leadOfTwo), _mm_andnot_si128(upToTwo, leadOfThree));
  first = _mm_or_si128(_mm_and_si128(ascii, units), _mm_andnot_si128(ascii, first));
  __m128i second = _mm_or_si128(_mm_and_si128(upToTwo, last), _mm_andnot_si128(upToTwo, middle));
  // A pair's code point less 0x10000 is the lead's ten low bits, then the
  // trail's: the code point's bits 10 and up are those of the lead plus 0x40.
  const __m128i plane = _mm_add_epi16(_mm_and_si128(units, _mm_set1_epi16(0x3FF)), _mm_set1_epi16(0x40));
  const __m128i leadFirst = _mm_or_si128(_mm_srli_epi16(plane, 8), _mm_set1_epi16(0xF0));
  const __m128i leadSecond = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(plane, 2), low6), continuation);
  const __m128i trailFirst =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(previous, _mm_set1_epi16(3)), 4),
                                _mm_and_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xF))),
                   continuation);
  first = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(lead, trail), first),
                       _mm_or_si128(_mm_and_si128(lead, leadFirst), _mm_and_si128(trail, trailFirst)));
  second = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(lead, trail), second),
                        _mm_or_si128(_mm_and_si128(lead, leadSecond), _mm_and_si128(trail, last)));
  const __m128i firstTwo = _mm_or_si128(first, _mm_slli_epi16(second, 8));
  low = _mm_unpacklo_epi16(firstTwo, last);
  high = _mm_unpackhi_epi16(firstTwo, last);
}

// Four three-byte lanes, stored one over the spare byte of the one before.
inline char* StoreThreeOfFour(__m128i lanes, char* out) {
  for (int lane = 0; lane < 4; ++lane) {
    const int bytes = _mm_cvtsi128_si32(lanes);
    std::memcpy(out, &bytes, sizeof bytes);
    out += 3;
    lanes = _mm_srli_si128(lanes, 4);
  }
  return out;
}

// For four units of 1, 2 or 3 bytes (each half of a pair counts two), coded
// as their length less one in two bits each (unit 0 lowest): the byte
// shuffle that packs their 32-bit lanes into one run of UTF-8.
struct PackingShuffles {
  alignas(16) unsigned char masks[256][16];
};

constexpr PackingShuffles MakePackingShuffles() {
  PackingShuffles table{};
  for (int code = 0; code < 256; ++code) {
    int at = 0;
    for (int unit = 0; unit < 4; ++unit) {
      const int length = std::min(3, (code >> 2 * unit & 3) + 1);
      for (int byte = 0; byte < length; ++byte)
        table.masks[code][at++] = static_cast<unsigned char>(4 * unit + byte);
    }
    while (at < 16)
      table.masks[code][at++] = 0x80; // a zero byte, written past the run
  }
  return table;
}

inline constexpr PackingShuffles kPackingShuffles = MakePackingShuffles();

// Four bits spread to every other bit: the low bit of each two-bit code.
inline constexpr unsigned char kSpread[16] = {0, 1, 4, 5, 16, 17, 20, 21, 64, 65, 68, 69, 80, 81, 84, 85};

inline unsigned PackingCode(unsigned nonAscii, unsigned threeByte) {
  return kSpread[nonAscii & 15] + kSpread[threeByte & 15];
}

// A number for each byte value, looked up: the processors with SSSE3 need
// not have popcount.
struct ByteTable {
  unsigned char of[256];
};

template <class Count>
constexpr ByteTable MakeByteTable(Count count) {
  ByteTable table{};
  for (int value = 0; value < 256; ++value)
    for (int part = 0; part < 8; ++part)
      table.of[value] = static_cast<unsigned char>(table.of[value] + count(value, part));
  return table;
}

// The UTF-8 length of the four units of each code.
inline constexpr ByteTable kPackedLengths =
    MakeByteTable([](int code, int unit) { return unit < 4 ? std::min(3, (code >> 2 * unit & 3) + 1) : 0; });

// The length of the first `units` (0 to 4) of the four that `code` codes.
inline unsigned Utf8Length(unsigned code, unsigned units) {
  return kPackedLengths.of[code & ((1u << 2 * units) - 1)] - (4 - units);
}

__attribute__((target("ssse3"))) inline __m128i PackFour(__m128i lanes, unsigned code) {
  return _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(kPackingShuffles.masks[code])));
}

// The first `count` units of a block of eight, where every surrogate is
// half of a pair; `previous` holds the unit before each.
__attribute__((target("ssse3"))) inline char* EncodeEightSsse3(__m128i block, __m128i previous, const Kinds& kinds,
                                                                 unsigned count, char* out) {
  __m128i low;
  __m128i high;
  Utf8Lanes(block, previous, low, high);
  const unsigned lowCode = PackingCode(kinds.nonAscii, kinds.threeByte);
  const unsigned highCode = PackingCode(kinds.nonAscii >> 4, kinds.threeByte >> 4);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackFour(low, lowCode));
  if (count <= 4)
    return out + Utf8Length(lowCode, count);
  out += kPackedLengths.of[lowCode];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackFour(high, highCode));
  return out + Utf8Length(highCode, count - 4);
}

// How many units of a block of `size` the vector code takes: all of them,
// but a lead at the end, which waits for its trail in the next block, when
// every surrogate is half of a pair; otherwise the units before the first
// surrogate, and `broken` is set for utfcpp to take it.
inline unsigned UnitsToTake(const Kinds& kinds, unsigned size, bool& broken) {
  broken = false;
  if (kinds.surrogate == 0)
    return size;
  const unsigned count = kinds.lead >> (size - 1) != 0 ? size - 1 : size;
  const unsigned within = (1u << count) - 1;
  const unsigned trail = kinds.surrogate & ~kinds.lead;
  if ((kinds.lead & within) << 1 == (trail & within))
    return count;
  broken = true;
  return static_cast<unsigned>(__builtin_ctz(kinds.surrogate));
}

// For eight units of one or two bytes, one bit a unit set for two: the byte
// shuffle that packs their 16-bit lanes into one run of UTF-8.
constexpr PackingShuffles MakeOneOrTwoShuffles() {
  PackingShuffles table{};
  for (int twoBytes = 0; twoBytes < 256; ++twoBytes) {
    int at = 0;
    for (int unit = 0; unit < 8; ++unit) {
      table.masks[twoBytes][at++] = static_cast<unsigned char>(2 * unit);
      if (twoBytes >> unit & 1)
        table.masks[twoBytes][at++] = static_cast<unsigned char>(2 * unit + 1);
    }
    while (at < 16)
      table.masks[twoBytes][at++] = 0x80;
  }
  return table;
}

inline constexpr PackingShuffles kOneOrTwoShuffles = MakeOneOrTwoShuffles();

// The bits set in each byte value.
inline constexpr ByteTable kBitCounts = MakeByteTable([](int bits, int bit) { return bits >> bit & 1; });

// Eight units below U+0800, most text in Latin, Greek, Cyrillic, Hebrew or
// Arabic script: each unit's bytes in its own 16-bit lane, then packed.
__attribute__((target("ssse3"))) inline char* EncodeEightOneOrTwo(__m128i block, unsigned nonAscii, char* out) {
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                        _mm_setzero_si128());
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(block, 6), _mm_set1_epi16(0xC0));
  const __m128i first = _mm_or_si128(_mm_and_si128(ascii, block), _mm_andnot_si128(ascii, lead));
  const __m128i last = _mm_or_si128(_mm_and_si128(block, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
  const __m128i lanes = _mm_or_si128(first, _mm_slli_epi16(last, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(kOneOrTwoShuffles.masks[nonAscii]))));
  return out + 8 + kBitCounts.of[nonAscii];
}

// Eight units of the BMP, no surrogate among them. Text that mixes ASCII
// with two-byte units takes one path, whatever the mix: a branch on it
// would be mispredicted for every other block.
__attribute__((target("ssse3"))) inline char* EncodeEightBmp(__m128i block, const Kinds& kinds, char* out) {
  if (kinds.threeByte == 0)
    return EncodeEightOneOrTwo(block, kinds.nonAscii, out);
  return EncodeEightSsse3(block, block, kinds, 8, out);
}

// The SSSE3 decoder, which the wider ones finish a chunk with.
template <ByteOrder Order>
__attribute__((target("ssse3"))) Utf16DecodeResult DecodeSsse3(const unsigned char* bytes, std::size_t units,
                                                               char* out);

} // namespace Tarsel::Core::kernels::x86
