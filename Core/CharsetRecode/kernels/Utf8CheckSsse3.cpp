// The UTF-8 check for SSSE3: sixteen bytes at a time.

#include "Utf8CheckPaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

// The header expands this on Check and its helpers, so it has to be defined first; without it the
// SSSE3 intrinsics compile only if the whole source is built for SSSE3.
#define CHARSETRECODE_UTF8_TARGET __attribute__((target("ssse3")))
#include "Utf8LookupCheck.h"

namespace Tarsel::Core::kernels {

namespace {

struct Ssse3 {
  using Vector = __m128i;
  static constexpr std::size_t kSize = 16;

  CHARSETRECODE_UTF8_TARGET static Vector Load(const void* bytes) {
    return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
  }
  CHARSETRECODE_UTF8_TARGET static Vector Splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  CHARSETRECODE_UTF8_TARGET static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector High4(Vector v) { return _mm_and_si128(_mm_srli_epi16(v, 4), Splat(0x0F)); }
  CHARSETRECODE_UTF8_TARGET static Vector Low4(Vector v) { return _mm_and_si128(v, Splat(0x0F)); }
  CHARSETRECODE_UTF8_TARGET static Vector Lookup(const std::uint8_t (&table)[16], Vector index) {
    // The shuffle gives zero where an index has its top bit set; High4 and Low4 leave 0 to 15, so
    // each index picks its own entry.
    return _mm_shuffle_epi8(Load(table), index);
  }
  template <int N>
  CHARSETRECODE_UTF8_TARGET static Vector Previous(Vector input, Vector previous) {
    // Shifts the 32 bytes of `input` above `previous` down by 16 - N: with N = 2, bytes 14 and 15
    // of `previous` come first, then 0 to 13 of `input`.
    return _mm_alignr_epi8(input, previous, 16 - N);
  }
  CHARSETRECODE_UTF8_TARGET static Vector SubSaturated(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  CHARSETRECODE_UTF8_TARGET static bool IsAscii(Vector v) { return _mm_movemask_epi8(v) == 0; }
  CHARSETRECODE_UTF8_TARGET static bool IsZero(Vector v) {
    // The direct test for zero needs SSE4.1, so each byte is compared with zero and all sixteen
    // mask bits must be set.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
  }
};

} // namespace

Utf8CheckResult CheckUtf8Ssse3(const unsigned char* bytes, std::size_t size) { return utf8_lookup::Check<Ssse3>(bytes, size); }

} // namespace Tarsel::Core::kernels

#endif
