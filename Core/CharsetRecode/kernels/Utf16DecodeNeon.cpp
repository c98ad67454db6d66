// The decoder for AArch64's Advanced SIMD: eight units at a time. A block
// of one kind (ASCII, two-byte, three-byte) is encoded whole, its bytes
// interleaved by the structured stores; a mixed block, or one with a
// surrogate, goes unit by unit. The last few units of a chunk take the
// scalar path.

#include "Utf16DecodePaths.h"

#if defined(CHARSETRECODE_NEON_KERNELS)

#include <arm_neon.h>

#include "Utf16DecodeUnits.h"

namespace Tarsel::Core::kernels {

namespace {

template <ByteOrder Order>
inline uint16x8_t LoadUnits(const unsigned char* bytes) {
  uint8x16_t raw = vld1q_u8(bytes);
  if (Order == ByteOrder::BigEndian)
    raw = vrev16q_u8(raw);
  return vreinterpretq_u16_u8(raw);
}

template <ByteOrder Order>
Utf16DecodeResult DecodeNeon(const unsigned char* bytes, std::size_t units, char* out) {
  char* const start = out;
  const uint16x8_t low6 = vdupq_n_u16(0x3F);
  const uint16x8_t continuation = vdupq_n_u16(0x80);
  std::size_t at = 0;
  while (at + 8 <= units) {
    const uint16x8_t block = LoadUnits<Order>(bytes + 2 * at);
    const std::uint16_t largest = vmaxvq_u16(block);
    const std::uint16_t smallest = vminvq_u16(block);
    if (largest < 0x80) {
      vst1_u8(reinterpret_cast<std::uint8_t*>(out), vmovn_u16(block));
      out += 8;
      at += 8;
      continue;
    }
    const uint16x8_t last = vorrq_u16(vandq_u16(block, low6), continuation);
    if (smallest >= 0x80 && largest < 0x800) {
      uint8x8x2_t two;
      two.val[0] = vmovn_u16(vorrq_u16(vshrq_n_u16(block, 6), vdupq_n_u16(0xC0)));
      two.val[1] = vmovn_u16(last);
      vst2_u8(reinterpret_cast<std::uint8_t*>(out), two);
      out += 16;
      at += 8;
      continue;
    }
    const uint16x8_t surrogate = vceqq_u16(vandq_u16(block, vdupq_n_u16(0xF800)), vdupq_n_u16(0xD800));
    if (smallest >= 0x800 && vmaxvq_u16(surrogate) == 0) {
      uint8x8x3_t three;
      three.val[0] = vmovn_u16(vorrq_u16(vshrq_n_u16(block, 12), vdupq_n_u16(0xE0)));
      three.val[1] = vmovn_u16(vorrq_u16(vandq_u16(vshrq_n_u16(block, 6), low6), continuation));
      three.val[2] = vmovn_u16(last);
      vst3_u8(reinterpret_cast<std::uint8_t*>(out), three);
      out += 24;
      at += 8;
      continue;
    }
    // A pair may end past the block.
    const std::size_t end = at + 8;
    while (at < end)
      if (!EncodeUnit<Order>(bytes, at, units, out))
        return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
  }
  const auto written = static_cast<std::size_t>(out - start);
  return After(at, written, DecodeScalar<Order>(bytes + 2 * at, units - at, out));
}

} // namespace

Utf16Decoder NeonUtf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &DecodeNeon<ByteOrder::LittleEndian> : &DecodeNeon<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
