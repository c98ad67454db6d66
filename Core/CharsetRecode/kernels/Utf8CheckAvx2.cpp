// The UTF-8 check for AVX2: thirty-two bytes at a time.

#include "Utf8CheckPaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

// Must stand before the include: the header puts it on its templates, which need the same target
// as the members below for the compiler to inline these into them.
#define CHARSETRECODE_UTF8_TARGET __attribute__((target("avx2")))
#include "Utf8LookupCheck.h"

namespace Tarsel::Core::kernels {

namespace {

struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kSize = 32;

  CHARSETRECODE_UTF8_TARGET static Vector Load(const void* bytes) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(bytes));
  }
  CHARSETRECODE_UTF8_TARGET static Vector Splat(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  CHARSETRECODE_UTF8_TARGET static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector High4(Vector v) {
    // AVX2 has no shift of single bytes, so this one moves bits from each odd byte into the even
    // one below it, and the mask drops them: E2 85 becomes 5E 08, then 0E 08.
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), Splat(0x0F));
  }
  CHARSETRECODE_UTF8_TARGET static Vector Low4(Vector v) { return _mm256_and_si256(v, Splat(0x0F)); }
  // The table in both halves: the byte shuffle stays within each.
  CHARSETRECODE_UTF8_TARGET static Vector Lookup(const std::uint8_t (&table)[16], Vector index) {
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
                               index);
  }
  // The last N bytes of `previous`, then all but the last N of `input`.
  template <int N>
  CHARSETRECODE_UTF8_TARGET static Vector Previous(Vector input, Vector previous) {
    // The byte align works within each half, so the permute first builds what precedes each half
    // of `input`: the high half of `previous`, then the low half of `input`. With N = 1, byte 0 is
    // byte 31 of `previous` and byte 16 is byte 15 of `input`.
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
  }
  CHARSETRECODE_UTF8_TARGET static Vector SubSaturated(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  CHARSETRECODE_UTF8_TARGET static bool IsAscii(Vector v) { return _mm256_movemask_epi8(v) == 0; }
  CHARSETRECODE_UTF8_TARGET static bool IsZero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
};

} // namespace

Utf8CheckResult CheckUtf8Avx2(const unsigned char* bytes, std::size_t size) { return utf8_lookup::Check<Avx2>(bytes, size); }

} // namespace Tarsel::Core::kernels

#endif
