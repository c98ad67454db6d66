// The SSSE3 encoder: the SSSE3 UTF-8 check finds how much is well-formed,
// then sixteen bytes at a time are widened to units while they are ASCII,
// and the characters between them are encoded one by one.

#include "Utf16EncodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "Utf16EncodeUnits.h"
#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

namespace {

template <ByteOrder Order>
__attribute__((target("ssse3"))) Utf16EncodeResult EncodeSsse3(const unsigned char* utf8, std::size_t size,
                                                               unsigned char* out) {
  const Utf8CheckResult checked = CheckUtf8Ssse3(utf8, size);
  const std::size_t valid = checked.valid;
  unsigned char* const start = out;
  const __m128i zero = _mm_setzero_si128();
  std::size_t at = 0;
  while (at + 16 <= valid) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + at));
    const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(block));
    // Every byte widened; what follows the first non-ASCII one is written
    // over by the characters after it.
    const __m128i low = Order == ByteOrder::LittleEndian ? _mm_unpacklo_epi8(block, zero) : _mm_unpacklo_epi8(zero, block);
    const __m128i high = Order == ByteOrder::LittleEndian ? _mm_unpackhi_epi8(block, zero) : _mm_unpackhi_epi8(zero, block);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    if (nonAscii == 0) {
      at += 16;
      out += 32;
      continue;
    }
    const auto ascii = static_cast<std::size_t>(__builtin_ctz(nonAscii));
    at += ascii;
    out += 2 * ascii;
    const std::size_t end = at + 16;
    while (at < end && at < valid && utf8[at] >= 0x80)
      out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  }
  while (at < valid)
    out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  return {checked.status, valid, static_cast<std::size_t>(out - start)};
}

} // namespace

Utf16Encoder Ssse3Utf16Encoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &EncodeSsse3<ByteOrder::LittleEndian> : &EncodeSsse3<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
