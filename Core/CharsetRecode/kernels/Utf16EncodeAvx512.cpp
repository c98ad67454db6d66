// The AVX-512 encoder: the AVX-512 UTF-8 check finds how much is
// well-formed; then sixteen bytes at a time, each byte's character as if it
// began one there (its first byte with the one or two after it, in a
// 32-bit lane), and the lanes of the bytes that do begin one compressed
// together and narrowed to units. Sixteen bytes with a character of four
// bytes take the SSSE3 steps (Utf16EncodeX86Blocks.h).

#include "Utf16EncodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "Utf16EncodeUnits.h"
#include "Utf16EncodeX86Blocks.h"
#include "Utf8CheckPaths.h"

#define CHARSETRECODE_AVX512_ENCODE __attribute__((target("avx512f,avx512bw,avx512vl,bmi2,popcnt,ssse3")))

namespace Tarsel::Core::kernels {

namespace {

// The characters that begin at the bytes of `starts` among the sixteen at
// `text`, stored as units; none of them four bytes long, and the bytes of
// the last within the two after the sixteen.
template <ByteOrder Order>
CHARSETRECODE_AVX512_ENCODE inline unsigned char* EncodeSixteen(const unsigned char* text, unsigned starts,
                                                                unsigned char* out) {
  const __m512i first = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
  const __m512i second = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 1)));
  const __m512i third = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2)));
  const __m512i low6 = _mm512_set1_epi32(0x3F);
  const __mmask16 ascii = _mm512_cmplt_epu32_mask(first, _mm512_set1_epi32(0x80));
  const __mmask16 two = _mm512_cmplt_epu32_mask(first, _mm512_set1_epi32(0xE0));
  const __m512i ofTwo = _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(first, _mm512_set1_epi32(0x1F)), 6),
                                        _mm512_and_si512(second, low6));
  const __m512i ofThree = _mm512_or_si512(
      _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(first, _mm512_set1_epi32(0x0F)), 12),
                      _mm512_slli_epi32(_mm512_and_si512(second, low6), 6)),
      _mm512_and_si512(third, low6));
  const __m512i units = _mm512_mask_blend_epi32(ascii, _mm512_mask_blend_epi32(two, ofThree, ofTwo), first);
  __m256i words = _mm512_cvtepi32_epi16(_mm512_maskz_compress_epi32(static_cast<__mmask16>(starts), units));
  if (Order == ByteOrder::BigEndian)
    words = _mm256_or_si256(_mm256_slli_epi16(words, 8), _mm256_srli_epi16(words, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
  return out + 2 * static_cast<unsigned>(_mm_popcnt_u32(starts));
}

template <ByteOrder Order>
CHARSETRECODE_AVX512_ENCODE Utf16EncodeResult EncodeAvx512(const unsigned char* utf8, std::size_t size,
                                                           unsigned char* out) {
  const Utf8CheckResult checked = CheckUtf8Avx512(utf8, size);
  const std::size_t valid = checked.valid;
  unsigned char* const start = out;
  const x86_encode::Steps& steps = x86_encode::StepsByEnds();
  std::size_t at = 0;
  // A window of 64 bytes, read up to 20 bytes past it.
  while (at + 64 + 32 <= valid) {
    const unsigned char* const window = utf8 + at;
    const __m512i bytes = _mm512_loadu_si512(window);
    // Continuation bytes are those below 0xC0 as signed bytes.
    const std::uint64_t continuations = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC0)));
    const std::uint64_t nonAscii = _mm512_movepi8_mask(bytes);
    const std::uint64_t fourByteLeads = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xF0)));
    const std::uint64_t ends = ~(continuations >> 1);
    const std::uint64_t begins = ~continuations;
    std::size_t position = 0;
    // Each step begins at a character's first byte; a character that the
    // sixteen bytes cut has at most two more.
    while (position <= 44) {
      if ((nonAscii >> position & 0xFFFF) == 0) {
        __m256i units = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + position)));
        if (Order == ByteOrder::BigEndian)
          units = _mm256_slli_epi16(units, 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), units);
        out += 32;
        position += 16;
      } else if ((fourByteLeads >> position & 0xFFFF) == 0) {
        out = EncodeSixteen<Order>(window + position, static_cast<unsigned>(begins >> position) & 0xFFFF, out);
        position += 16 + static_cast<std::size_t>(__builtin_ctzll(begins >> (position + 16)));
      } else {
        position += x86_encode::EncodeStep<Order>(steps, window + position,
                                                  static_cast<unsigned>(ends >> position) & 0xFFF, out);
      }
    }
    at += position;
  }
  out = x86_encode::EncodeBlocks<Order>(utf8, at, valid, out);
  while (at < valid)
    out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  return {checked.status, valid, static_cast<std::size_t>(out - start)};
}

} // namespace

Utf16Encoder Avx512Utf16Encoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &EncodeAvx512<ByteOrder::LittleEndian> : &EncodeAvx512<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
