// The byte marker for AVX-512 (F and BW): a word as one vector.

#include "ByteMarksPaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "ByteMarksTables.h"

namespace Tarsel::Core::kernels {

// Looks up and marks 64 bytes a step, with the results in mask registers, so there are no halves
// to join. The set becomes shuffle tables once, before the loop. The caller must know that the
// processor runs both AVX-512 parts.
#define CHARSETRECODE_MARKS_AVX512 __attribute__((target("avx512f,avx512bw")))

CHARSETRECODE_MARKS_AVX512 std::size_t MarkBytesAvx512(const unsigned char* bytes, std::size_t words,
                                                       const ByteSet& known, std::uint64_t* high, std::uint64_t* feeds) {
  const ByteSetRows rows = RowsOf(known);
  const __m512i lowRows = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.rows)));
  const __m512i highRows = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.highRows)));
  const __m512i bits = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(rows.bits)));
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i feed = _mm512_set1_epi8('\n');
  for (std::size_t w = 0; w < words; ++w) {
    const __m512i word = _mm512_loadu_si512(bytes + 64 * w);
    // Bit i is the top bit of byte i, so this mask both picks the row table and serves as the
    // word's `high`.
    const __mmask64 fromHigh = _mm512_movepi8_mask(word);
    const __m512i low = _mm512_and_si512(word, nibble);
    const __m512i row = _mm512_mask_blend_epi8(fromHigh, _mm512_shuffle_epi8(lowRows, low),
                                               _mm512_shuffle_epi8(highRows, low));
    const __m512i bit = _mm512_shuffle_epi8(bits, _mm512_and_si512(_mm512_srli_epi16(word, 4), nibble));
    // A bit is set where the set holds the byte; one clear bit ends the run with high[w] and
    // feeds[w] unwritten.
    if (_mm512_test_epi8_mask(row, bit) != ~__mmask64(0))
      return w;
    high[w] = fromHigh;
    feeds[w] = _mm512_cmpeq_epi8_mask(word, feed);
  }
  return words;
}

} // namespace Tarsel::Core::kernels

#endif
