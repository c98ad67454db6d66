// The AVX2 encoder: the AVX2 UTF-8 check finds how much is well-formed,
// then thirty-two bytes at a time are widened to units while they are
// ASCII, and the characters between them are encoded one by one.

#include "Utf16EncodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "Utf16EncodeUnits.h"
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
  while (at + 32 <= valid) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(utf8 + at));
    const auto nonAscii = static_cast<unsigned>(_mm256_movemask_epi8(block));
    // Every byte widened; what follows the first non-ASCII one is written
    // over by the characters after it.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Widened<Order>(_mm256_castsi256_si128(block)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), Widened<Order>(_mm256_extracti128_si256(block, 1)));
    if (nonAscii == 0) {
      at += 32;
      out += 64;
      continue;
    }
    const auto ascii = static_cast<std::size_t>(__builtin_ctz(nonAscii));
    at += ascii;
    out += 2 * ascii;
    const std::size_t end = at + 32;
    while (at < end && at < valid && utf8[at] >= 0x80)
      out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  }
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
