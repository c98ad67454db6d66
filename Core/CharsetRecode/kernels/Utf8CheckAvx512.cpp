// The UTF-8 check for AVX-512 (F and BW): sixty-four bytes at a time.

#include "Utf8CheckPaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#define CHARSETRECODE_UTF8_TARGET __attribute__((target("avx512f,avx512bw")))
#include "Utf8LookupCheck.h"

namespace Tarsel::Core::kernels {

namespace {

struct Avx512 {
  using Vector = __m512i;
  static constexpr std::size_t kSize = 64;

  CHARSETRECODE_UTF8_TARGET static Vector Load(const void* bytes) { return _mm512_loadu_si512(bytes); }
  CHARSETRECODE_UTF8_TARGET static Vector Splat(int byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
  CHARSETRECODE_UTF8_TARGET static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector Xor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
  CHARSETRECODE_UTF8_TARGET static Vector High4(Vector v) {
    return _mm512_and_si512(_mm512_srli_epi16(v, 4), Splat(0x0F));
  }
  CHARSETRECODE_UTF8_TARGET static Vector Low4(Vector v) { return _mm512_and_si512(v, Splat(0x0F)); }
  // The table in every 128-bit lane: the byte shuffle stays within each.
  CHARSETRECODE_UTF8_TARGET static Vector Lookup(const std::uint8_t (&table)[16], Vector index) {
    return _mm512_shuffle_epi8(_mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))), index);
  }
  // The last N bytes of `previous`, then all but the last N of `input`:
  // each 128-bit lane of `input` after the lane before it, the first after
  // the last lane of `previous`.
  template <int N>
  CHARSETRECODE_UTF8_TARGET static Vector Previous(Vector input, Vector previous) {
    return _mm512_alignr_epi8(input, _mm512_alignr_epi64(input, previous, 6), 16 - N);
  }
  CHARSETRECODE_UTF8_TARGET static Vector SubSaturated(Vector a, Vector b) { return _mm512_subs_epu8(a, b); }
  CHARSETRECODE_UTF8_TARGET static bool IsAscii(Vector v) { return _mm512_movepi8_mask(v) == 0; }
  CHARSETRECODE_UTF8_TARGET static bool IsZero(Vector v) { return _mm512_test_epi64_mask(v, v) == 0; }
};

} // namespace

Utf8CheckResult CheckUtf8Avx512(const unsigned char* bytes, std::size_t size) {
  return utf8_lookup::Check<Avx512>(bytes, size);
}

} // namespace Tarsel::Core::kernels

#endif
