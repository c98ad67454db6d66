// The SSE2 decoder: eight units at a time. SSE2 has no byte shuffle: it
// takes blocks of one kind (ASCII, two-byte, three-byte) whole and the
// mixed ones, and those with a surrogate, unit by unit.

#include "Utf16DecodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include "Utf16DecodeUnits.h"
#include "Utf16DecodeX86Blocks.h"

namespace Tarsel::Core::kernels {

namespace {

using namespace x86;

template <ByteOrder Order>
Utf16DecodeResult DecodeSse2(const unsigned char* bytes, std::size_t units, char* out) {
  char* const start = out;
  std::size_t at = 0;
  while (at + 8 <= units) {
    const __m128i block = LoadUnitsSse2<Order>(bytes + 2 * at);
    const Kinds kinds = KindsOf(block);
    if (kinds.nonAscii == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
      out += 8;
      at += 8;
    } else if (kinds.nonAscii == 0xFF && kinds.threeByte == 0 && kinds.surrogate == 0) {
      const __m128i lead = _mm_or_si128(_mm_srli_epi16(block, 6), _mm_set1_epi16(0xC0));
      const __m128i last = _mm_or_si128(_mm_and_si128(block, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(lead, _mm_slli_epi16(last, 8)));
      out += 16;
      at += 8;
    } else if (kinds.threeByte == 0xFF) {
      __m128i low;
      __m128i high;
      Utf8Lanes(block, block, low, high);
      out = StoreThreeOfFour(high, StoreThreeOfFour(low, out));
      at += 8;
    } else {
      // A pair may end past the block.
      const std::size_t end = at + 8;
      while (at < end)
        if (!EncodeUnit<Order>(bytes, at, units, out))
          return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
    }
  }
  const auto written = static_cast<std::size_t>(out - start);
  return After(at, written, DecodeScalar<Order>(bytes + 2 * at, units - at, out));
}

} // namespace

Utf16Decoder Sse2Utf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &DecodeSse2<ByteOrder::LittleEndian> : &DecodeSse2<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
