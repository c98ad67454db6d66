// The AVX2 encoder: the AVX2 UTF-8 check finds how much is well-formed,
// then thirty-two bytes at a time are widened to units while they are
// ASCII, and what lies between such runs is encoded by blocks
// (Utf16EncodeX86Blocks.h).

#include "Utf16EncodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include <algorithm>

#include "Utf16EncodeUnits.h"
#include "Utf16EncodeX86Blocks.h"
#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

namespace {

template <ByteOrder Order>
__attribute__((target("avx2"))) inline __m256i Widened(__m128i bytes) {
  const __m256i units = _mm256_cvtepu8_epi16(bytes);
  return Order == ByteOrder::LittleEndian ? units : _mm256_slli_epi16(units, 8);
}

template <ByteOrder Order>
__attribute__((target("avx2"))) Utf16EncodeResult EncodeAvx2(const unsigned char* utf8, std::size_t size,
                                                             unsigned char* out) {
  const Utf8CheckResult checked = CheckUtf8Avx2(utf8, size);
  const std::size_t valid = checked.valid;
  unsigned char* const start = out;
  std::size_t at = 0;
  for (;;) {
    // ASCII thirty-two bytes at a time, the rest by blocks.
    while (at + 32 <= valid) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(utf8 + at));
      if (_mm256_movemask_epi8(block) != 0)
        break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Widened<Order>(_mm256_castsi256_si128(block)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), Widened<Order>(_mm256_extracti128_si256(block, 1)));
      at += 32;
      out += 64;
    }
    if (at + 32 > valid)
      break;
    // A few windows of blocks before ASCII is looked for again.
    out = x86_encode::EncodeBlocks<Order>(utf8, at, std::min(valid, at + 256), out);
  }
  out = x86_encode::EncodeBlocks<Order>(utf8, at, valid, out);
  while (at < valid)
    out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  return {checked.status, valid, static_cast<std::size_t>(out - start)};
}

} // namespace

Utf16Encoder Avx2Utf16Encoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &EncodeAvx2<ByteOrder::LittleEndian> : &EncodeAvx2<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
