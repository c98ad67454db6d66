// The UTF-8 check for AArch64's Advanced SIMD: sixteen bytes at a time.

#include "Utf8CheckPaths.h"

#if defined(CHARSETRECODE_NEON_KERNELS)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <arm_neon.h>

#define CHARSETRECODE_UTF8_TARGET
#include "Utf8LookupCheck.h"

namespace Tarsel::Core::kernels {

namespace {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr std::size_t kSize = 16;

  static Vector Load(const void* bytes) { return vld1q_u8(static_cast<const std::uint8_t*>(bytes)); }
  static Vector Splat(int byte) { return vdupq_n_u8(static_cast<std::uint8_t>(byte)); }
  static Vector And(Vector a, Vector b) { return vandq_u8(a, b); }
  static Vector Or(Vector a, Vector b) { return vorrq_u8(a, b); }
  static Vector Xor(Vector a, Vector b) { return veorq_u8(a, b); }
  // Shifts each byte by itself, so no bits come in from a neighbour and no mask is needed: E2
  // gives 0E.
  static Vector High4(Vector v) { return vshrq_n_u8(v, 4); }
  static Vector Low4(Vector v) { return vandq_u8(v, Splat(0x0F)); }
  // An index above 15 would give zero, but the nibbles looked up never reach that.
  static Vector Lookup(const std::uint8_t (&table)[16], Vector index) { return vqtbl1q_u8(Load(table), index); }
  template <int N>
  static Vector Previous(Vector input, Vector previous) {
    // Takes sixteen bytes from byte 16 - N on of the two vectors laid end to end: with N = 3,
    // bytes 13 to 15 of `previous`, then 0 to 12 of `input`.
    return vextq_u8(previous, input, 16 - N);
  }
  static Vector SubSaturated(Vector a, Vector b) { return vqsubq_u8(a, b); }
  // The largest byte decides: a single one of 0x80 or more makes the block not ASCII.
  static bool IsAscii(Vector v) { return vmaxvq_u8(v) < 0x80; }
  static bool IsZero(Vector v) { return vmaxvq_u8(v) == 0; }
};

} // namespace

Utf8CheckResult CheckUtf8Neon(const unsigned char* bytes, std::size_t size) { return utf8_lookup::Check<Neon>(bytes, size); }

} // namespace Tarsel::Core::kernels

#endif
