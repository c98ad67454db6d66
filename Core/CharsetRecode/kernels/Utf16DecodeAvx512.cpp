// The AVX-512 decoder: thirty-two units at a time, the last few of a chunk
// by a masked load, so that no scalar loop finishes it. Each unit's UTF-8
// bytes are made in a lane of their own, 16 bits wide where the block has
// no unit of three bytes, else 32, and the bytes that are no part of the
// UTF-8 dropped by one byte compress (VBMI2). A block with a surrogate is
// encoded up to it, the surrogate then taking the scalar path.

#include "Utf16DecodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "Utf16DecodeUnits.h"

#define CHARSETRECODE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")))

namespace Tarsel::Core::kernels {

namespace {

CHARSETRECODE_AVX512 inline unsigned Count(std::uint32_t bits) { return static_cast<unsigned>(__builtin_popcount(bits)); }

// Sixteen units of the BMP, no surrogate among them, in 32-bit lanes; the
// masks say which of them to take, and which of those are not ASCII and
// which take three bytes.
CHARSETRECODE_AVX512 inline char* EncodeSixteenWide(__m256i units, std::uint32_t take, std::uint32_t nonAscii,
                                                    std::uint32_t threeByte, char* out) {
  const __m512i wide = _mm512_cvtepu16_epi32(units);
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  const __m512i continuation = _mm512_set1_epi32(0x80);
  const __m512i last = _mm512_or_si512(_mm512_and_si512(wide, low6), continuation);
  const __m512i middle = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(wide, 6), low6), continuation);
  const __m512i leadOfTwo = _mm512_or_si512(_mm512_srli_epi32(wide, 6), _mm512_set1_epi32(0xC0));
  const __m512i leadOfThree = _mm512_or_si512(_mm512_srli_epi32(wide, 12), _mm512_set1_epi32(0xE0));
  const __m512i two = _mm512_or_si512(leadOfTwo, _mm512_slli_epi32(last, 8));
  const __m512i three =
      _mm512_or_si512(_mm512_or_si512(leadOfThree, _mm512_slli_epi32(middle, 8)), _mm512_slli_epi32(last, 16));
  __m512i lanes = _mm512_mask_blend_epi32(static_cast<__mmask16>(nonAscii), wide, two);
  lanes = _mm512_mask_blend_epi32(static_cast<__mmask16>(threeByte), lanes, three);
  // Byte 0 of each lane taken, byte 1 where it is not ASCII, byte 2 where
  // it takes three.
  const std::uint64_t keep = _pdep_u64(take, 0x1111111111111111u) | _pdep_u64(nonAscii, 0x2222222222222222u) |
                             _pdep_u64(threeByte, 0x4444444444444444u);
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lanes));
  return out + Count(take) + Count(nonAscii) + Count(threeByte);
}

// Up to thirty-two units of the BMP, no surrogate among them: those of
// `take`, a run from the first; `nonAscii` and `threeByte` within it.
CHARSETRECODE_AVX512 inline char* EncodeBmp(__m512i block, std::uint32_t take, std::uint32_t nonAscii,
                                            std::uint32_t threeByte, char* out) {
  if (threeByte == 0) {
    const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(block, 6), _mm512_set1_epi16(0xC0));
    const __m512i last = _mm512_or_si512(_mm512_and_si512(block, _mm512_set1_epi16(0x3F)), _mm512_set1_epi16(0x80));
    const __m512i first = _mm512_mask_blend_epi16(nonAscii, block, lead);
    const __m512i lanes = _mm512_or_si512(first, _mm512_slli_epi16(last, 8));
    const std::uint64_t keep = _pdep_u64(take, 0x5555555555555555u) | _pdep_u64(nonAscii, 0xAAAAAAAAAAAAAAAAu);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, lanes));
    return out + Count(take) + Count(nonAscii);
  }
  out = EncodeSixteenWide(_mm512_castsi512_si256(block), take & 0xFFFF, nonAscii & 0xFFFF, threeByte & 0xFFFF, out);
  if ((take >> 16) == 0)
    return out;
  return EncodeSixteenWide(_mm512_extracti64x4_epi64(block, 1), take >> 16, nonAscii >> 16, threeByte >> 16, out);
}

template <ByteOrder Order>
CHARSETRECODE_AVX512 Utf16DecodeResult DecodeAvx512(const unsigned char* bytes, std::size_t units, char* out) {
  char* const start = out;
  const __m512i swap =
      _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  std::size_t at = 0;
  while (at < units) {
    const std::size_t left = units - at;
    const std::uint32_t present = left >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << left) - 1;
    // Units past the end are not read: a masked load does not fault there.
    __m512i block = _mm512_maskz_loadu_epi16(present, bytes + 2 * at);
    if (Order == ByteOrder::BigEndian)
      block = _mm512_shuffle_epi8(block, swap);
    const std::uint32_t nonAscii = _mm512_mask_cmpge_epu16_mask(present, block, _mm512_set1_epi16(0x80));
    if (nonAscii == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(block));
      const std::size_t taken = left >= 32 ? 32 : left;
      out += taken;
      at += taken;
      continue;
    }
    const std::uint32_t surrogate = _mm512_mask_cmpeq_epi16_mask(
        present, _mm512_and_si512(block, _mm512_set1_epi16(static_cast<short>(0xF800))),
        _mm512_set1_epi16(static_cast<short>(0xD800)));
    const std::uint32_t threeByte =
        _mm512_mask_cmpge_epu16_mask(present, block, _mm512_set1_epi16(0x800)) & ~surrogate;
    const std::uint32_t take =
        surrogate == 0 ? present : (std::uint32_t{1} << __builtin_ctz(surrogate)) - 1;
    if (take != 0) {
      out = EncodeBmp(block, take, nonAscii & take, threeByte & take, out);
      at += Count(take);
    }
    if (surrogate != 0 && !EncodeSurrogatePair<Order>(bytes, at, units, out))
      return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
  }
  return Finished(units, static_cast<std::size_t>(out - start));
}

} // namespace

Utf16Decoder Avx512Utf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &DecodeAvx512<ByteOrder::LittleEndian>
                                          : &DecodeAvx512<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
