// The byte marker for AVX2: a word as two vectors of thirty-two bytes.

#include "ByteMarksPaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "ByteMarksTables.h"

namespace Tarsel::Core::kernels {

namespace {

// Looks up each 64-byte word in the set as two halves before it writes any marks for it.
// MarkBytesAvx2 builds the shuffle tables once, Absent tests each half against them, and Bits
// joins the two halves' masks into one word. The target attribute admits AVX2 in these functions
// alone, so a caller must first know that the processor runs it.
#define CHARSETRECODE_MARKS_AVX2 __attribute__((target("avx2")))

struct Tables {
  __m256i rows, highRows, bits;
};

// The bytes of `bytes` that the set lacks, as a vector of 0xFF and 0.
CHARSETRECODE_MARKS_AVX2 inline __m256i Absent(__m256i bytes, const Tables& tables) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(bytes, nibble);
  // The shift works on 16-bit lanes and drags in bits of the neighbouring byte; the mask clears
  // them.
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
  // The row by the top bit of each byte: from 0x80, the high rows.
  const __m256i row =
      _mm256_blendv_epi8(_mm256_shuffle_epi8(tables.rows, low), _mm256_shuffle_epi8(tables.highRows, low), bytes);
  // For 0x41 the row is rows[1] and the bit 1 << 4, so the set holds it if rows[1] has 0x10.
  const __m256i bit = _mm256_shuffle_epi8(tables.bits, high);
  return _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256());
}

CHARSETRECODE_MARKS_AVX2 inline std::uint64_t Bits(__m256i first, __m256i second) {
  // Without the unsigned cast, a mark on byte 31 would sign-extend over the second half's bits.
  return std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(first))) |
         std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(second))) << 32;
}

} // namespace

CHARSETRECODE_MARKS_AVX2 std::size_t MarkBytesAvx2(const unsigned char* bytes, std::size_t words, const ByteSet& known,
                                                   std::uint64_t* high, std::uint64_t* feeds) {
  const ByteSetRows rows = RowsOf(known);
  // The byte shuffle looks up within each 128-bit lane, so both lanes need a copy of the table.
  const Tables tables{
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.rows))),
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.highRows))),
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.bits)))};
  const __m256i feed = _mm256_set1_epi8('\n');
  for (std::size_t w = 0; w < words; ++w) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * w));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * w + 32));
    const __m256i absent = _mm256_or_si256(Absent(first, tables), Absent(second, tables));
    if (!_mm256_testz_si256(absent, absent))
      return w;
    high[w] = Bits(first, second);
    feeds[w] = Bits(_mm256_cmpeq_epi8(first, feed), _mm256_cmpeq_epi8(second, feed));
  }
  return words;
}

} // namespace Tarsel::Core::kernels

#endif
