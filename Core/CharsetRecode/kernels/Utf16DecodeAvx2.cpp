// The AVX2 decoder: sixteen units told apart, and encoded, at once; the
// two halves of a block with a surrogate are encoded as two SSSE3 blocks,
// and the last few units of a chunk by the SSSE3 decoder.

#include "Utf16DecodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include "Utf16DecodeUnits.h"
#include "Utf16DecodeX86Blocks.h"

namespace Tarsel::Core::kernels {

namespace {

using namespace x86;

// Packing works within each 128-bit half, so the mask bytes of units 0-7 land in bits 0-7 and
// again in 8-15, and those of units 8-15 in bits 16-23 and again in 24-31. Keeping bits 0-7 and
// moving 16-23 down by 8 leaves one bit a unit, unit 0 lowest.
__attribute__((target("avx2"))) inline unsigned UnitBits(__m256i wordMask) {
  const auto bytes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(wordMask, wordMask)));
  return (bytes & 0xFF) | (bytes >> 8 & 0xFF00);
}

// Tests by masking and comparing for equality, because AVX2 compares 16-bit words only as signed,
// and units from 0x8000 up would count as negative. The unit 0xD83D sets its bit in nonAscii,
// surrogate and the last mask, but not in threeByte, from which surrogates are taken out.
__attribute__((target("avx2"))) inline Kinds KindsOf(__m256i units) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top5 = _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800)));
  const __m256i top6 = _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFC00)));
  const unsigned surrogate = UnitBits(_mm256_cmpeq_epi16(top5, _mm256_set1_epi16(static_cast<short>(0xD800))));
  // The inversions set bits 16-31 as well. Without the cut to 0xFFFF, the caller's test for a
  // block of only three-byte units would fail and `nonAscii >> 8` would run past the 256 masks a
  // half can have.
  return {~UnitBits(_mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero)) &
              0xFFFF,
          ~UnitBits(_mm256_cmpeq_epi16(top5, zero)) & ~surrogate & 0xFFFF, surrogate,
          UnitBits(_mm256_cmpeq_epi16(top6, _mm256_set1_epi16(static_cast<short>(0xD800))))};
}

// Sixteen units that all take three bytes (most CJK text): 48 bytes.
__attribute__((target("avx2"))) inline char* EncodeSixteenThreeByte(__m256i block, char* out) {
  // U+4E2D shows the split: the top four bits give the lead 0xE4, the next six the middle 0xB8,
  // the low six the last 0xAD.
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  const __m256i continuation = _mm256_set1_epi16(static_cast<short>(0x80));
  const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(block, 12), _mm256_set1_epi16(0xE0));
  const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(block, 6), low6), continuation);
  const __m256i last = _mm256_or_si256(_mm256_and_si256(block, low6), continuation);
  // The lead sits in the low byte and the middle in the high one, so that interleaving with `last`
  // gives 32-bit lanes reading E4 B8 AD 00 in memory. The shuffle then closes the gaps left by the
  // zero bytes.
  const __m256i firstTwo = _mm256_or_si256(lead, _mm256_slli_epi16(middle, 8));
  const __m256i pack = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPackingShuffles.masks[0xAA])));
  // Per 128-bit half: units 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`.
  const __m256i low = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(firstTwo, last), pack);
  const __m256i high = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(firstTwo, last), pack);
  // Each store writes 16 bytes of which 12 count, and the next one overwrites the surplus four, so
  // the stores must go in ascending order. The last ends at out + 52, four bytes into the slack
  // the caller provides.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_castsi256_si128(high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(low, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm256_extracti128_si256(high, 1));
  return out + 48;
}

// Sixteen units below U+0800, ASCII among them or not.
__attribute__((target("avx2"))) inline char* EncodeSixteenOneOrTwo(__m256i block, unsigned nonAscii, char* out) {
  const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(block, _mm256_set1_epi16(static_cast<short>(0xFF80))),
                                           _mm256_setzero_si256());
  // Right only for units from 0x80 up: U+00E9 gives 0xC3 here and 0xA9 in `last`. For ASCII the
  // blend puts the unit itself back, and the shuffle drops the needless second byte.
  const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(block, 6), _mm256_set1_epi16(0xC0));
  const __m256i first = _mm256_blendv_epi8(lead, block, ascii);
  const __m256i last = _mm256_or_si256(_mm256_and_si256(block, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
  const __m256i lanes = _mm256_or_si256(first, _mm256_slli_epi16(last, 8));
  // The byte shuffle cannot cross the 128-bit halves, so each half gets a mask of its own, looked
  // up by the eight nonAscii bits of its units.
  const __m256i pack = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kOneOrTwoShuffles.masks[nonAscii & 0xFF]))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(kOneOrTwoShuffles.masks[nonAscii >> 8])), 1);
  const __m256i packed = _mm256_shuffle_epi8(lanes, pack);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  // Eight units take eight bytes and one more for each that is not ASCII: with three such units
  // the second half starts 11 bytes on, over the surplus of the first store.
  out += 8 + kBitCounts.of[nonAscii & 0xFF];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
  return out + 8 + kBitCounts.of[nonAscii >> 8];
}

// Sixteen units of the BMP, no surrogate among them, of any mix of
// lengths (CJK text among ASCII markup): each unit's bytes in a 32-bit lane
// made for all sixteen at once, then each four of them packed by its own
// shuffle.
__attribute__((target("avx2"))) inline char* EncodeSixteenBmp(__m256i block, unsigned nonAscii, unsigned threeByte,
                                                              char* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low6 = _mm256_set1_epi16(0x3F);
  const __m256i continuation = _mm256_set1_epi16(static_cast<short>(0x80));
  const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(block, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
  const __m256i upToTwo = _mm256_cmpeq_epi16(_mm256_and_si256(block, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
  const __m256i last = _mm256_or_si256(_mm256_and_si256(block, low6), continuation);
  const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(block, 6), low6), continuation);
  const __m256i leadOfTwo = _mm256_or_si256(_mm256_srli_epi16(block, 6), _mm256_set1_epi16(0xC0));
  const __m256i leadOfThree = _mm256_or_si256(_mm256_srli_epi16(block, 12), _mm256_set1_epi16(0xE0));
  // The order of the blends matters: an ASCII unit is also below 0x800, so the ASCII choice has to
  // come last to override the two-byte lead.
  const __m256i first = _mm256_blendv_epi8(_mm256_blendv_epi8(leadOfThree, leadOfTwo, upToTwo), block, ascii);
  // A two-byte unit has its final byte in second place. The copy of `last` in the third byte of
  // its lane is then surplus, as are both later bytes of an ASCII lane.
  const __m256i second = _mm256_blendv_epi8(middle, last, upToTwo);
  const __m256i firstTwo = _mm256_or_si256(first, _mm256_slli_epi16(second, 8));
  // Per 128-bit half: units 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`.
  const __m256i low = _mm256_unpacklo_epi16(firstTwo, last);
  const __m256i high = _mm256_unpackhi_epi16(firstTwo, last);
  const unsigned codes[4] = {PackingCode(nonAscii, threeByte), PackingCode(nonAscii >> 4, threeByte >> 4),
                             PackingCode(nonAscii >> 8, threeByte >> 8), PackingCode(nonAscii >> 12, threeByte >> 12)};
  const auto mask = [](unsigned code) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kPackingShuffles.masks[code])); };
  // `low` holds units 0-3 and 8-11, hence codes 0 and 2; `high` takes codes 1 and 3.
  const __m256i packedLow = _mm256_shuffle_epi8(low, _mm256_inserti128_si256(_mm256_castsi128_si256(mask(codes[0])), mask(codes[2]), 1));
  const __m256i packedHigh = _mm256_shuffle_epi8(high, _mm256_inserti128_si256(_mm256_castsi128_si256(mask(codes[1])), mask(codes[3]), 1));
  // The stores alternate between the two vectors to restore text order. Each advances by the true
  // length of its four units, 4 to 12 bytes: units of 1, 2, 3 and 1 bytes advance it by 7.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packedLow));
  out += kPackedLengths.of[codes[0]];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packedHigh));
  out += kPackedLengths.of[codes[1]];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packedLow, 1));
  out += kPackedLengths.of[codes[2]];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packedHigh, 1));
  return out + kPackedLengths.of[codes[3]];
}

template <ByteOrder Order>
__attribute__((target("avx2"))) Utf16DecodeResult DecodeAvx2(const unsigned char* bytes, std::size_t units, char* out) {
  char* const start = out;
  const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                        9, 8, 11, 10, 13, 12, 15, 14);
  std::size_t at = 0;
  // Only whole blocks are loaded, as the load always reads 32 bytes.
  while (at + 16 <= units) {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 2 * at));
    if (Order == ByteOrder::BigEndian)
      block = _mm256_shuffle_epi8(block, swap);
    const Kinds kinds = KindsOf(block);
    // ASCII too: a branch of its own would be mispredicted in text that
    // mixes it with two-byte units.
    if (kinds.threeByte == 0 && kinds.surrogate == 0) {
      out = EncodeSixteenOneOrTwo(block, kinds.nonAscii, out);
      at += 16;
      continue;
    }
    // No surrogate test is needed here, since KindsOf leaves surrogates out of threeByte.
    if (kinds.threeByte == 0xFFFF) {
      out = EncodeSixteenThreeByte(block, out);
      at += 16;
      continue;
    }
    if (kinds.surrogate == 0) {
      out = EncodeSixteenBmp(block, kinds.nonAscii, kinds.threeByte, out);
      at += 16;
      continue;
    }
    const Kinds first{kinds.nonAscii & 0xFF, kinds.threeByte & 0xFF, 0, 0};
    const Kinds second{kinds.nonAscii >> 8, kinds.threeByte >> 8, 0, 0};
    bool broken;
    const unsigned count = UnitsToTake(kinds, 16, broken);
    if (count != 0) {
      // Each unit's previous one, across the halves too.
      const __m256i previous = _mm256_alignr_epi8(block, _mm256_permute2x128_si256(block, block, 0x08), 14);
      // In `previous`, unit 8 is preceded by unit 7, and unit 0 by zero, as the permute clears the
      // low half and moves units 0-7 into the high one.
      char* const middle = EncodeEightSsse3(_mm256_castsi256_si128(block), _mm256_castsi256_si128(previous), first,
                                            std::min(count, 8u), out);
      // With a count of 11, eight units come from the first half and three from the second,
      // written from where the first ended.
      out = count <= 8 ? middle
                       : EncodeEightSsse3(_mm256_extracti128_si256(block, 1), _mm256_extracti128_si256(previous, 1),
                                          second, count - 8, middle);
      at += count;
    }
    // `at` now stands on the surrogate that stopped the block. The pair is read from the input and
    // not from the block, so its trail may lie past the sixteen units. On failure `at` and `out`
    // are unchanged, and the result counts just the units before it.
    if (broken && !EncodeSurrogatePair<Order>(bytes, at, units, out))
      return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
  }
  // At most 15 units are left. The SSSE3 decoder counts from where it is started, so After adds
  // the units and bytes already done, which also puts the position of an error in terms of the
  // whole input.
  const auto written = static_cast<std::size_t>(out - start);
  return After(at, written, DecodeSsse3<Order>(bytes + 2 * at, units - at, out));
}

} // namespace

// The byte order is a template argument, so it is settled here once and not tested for each block.
Utf16Decoder Avx2Utf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &DecodeAvx2<ByteOrder::LittleEndian> : &DecodeAvx2<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
