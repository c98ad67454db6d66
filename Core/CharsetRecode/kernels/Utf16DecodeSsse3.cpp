// The SSSE3 decoder: eight units at a time, each unit's UTF-8 bytes made in
// vector lanes and packed by a byte shuffle. A block with a surrogate is
// encoded up to it when its surrogates are not all pairs, the surrogate
// then taking the scalar path. The last few units of a chunk take it too.

#include "Utf16DecodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include "Utf16DecodeUnits.h"
#include "Utf16DecodeX86Blocks.h"

namespace Tarsel::Core::kernels {

namespace x86 {

template <ByteOrder Order>
__attribute__((target("ssse3"))) Utf16DecodeResult DecodeSsse3(const unsigned char* bytes, std::size_t units,
                                                               char* out) {
  char* const start = out;
  const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  std::size_t at = 0;
  while (at + 8 <= units) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * at));
    if (Order == ByteOrder::BigEndian)
      block = _mm_shuffle_epi8(block, swap);
    const Kinds kinds = KindsOf(block);
    if (kinds.surrogate == 0) {
      out = EncodeEightBmp(block, kinds, out);
      at += 8;
      continue;
    }
    bool broken;
    const unsigned count = UnitsToTake(kinds, 8, broken);
    if (count != 0) {
      out = EncodeEightSsse3(block, _mm_slli_si128(block, 2), kinds, count, out);
      at += count;
    }
    if (broken && !EncodeSurrogatePair<Order>(bytes, at, units, out))
      return BrokenAt<Order>(bytes, at, units, static_cast<std::size_t>(out - start));
  }
  const auto written = static_cast<std::size_t>(out - start);
  return After(at, written, DecodeScalar<Order>(bytes + 2 * at, units - at, out));
}

template Utf16DecodeResult DecodeSsse3<ByteOrder::LittleEndian>(const unsigned char*, std::size_t, char*);
template Utf16DecodeResult DecodeSsse3<ByteOrder::BigEndian>(const unsigned char*, std::size_t, char*);

} // namespace x86

Utf16Decoder Ssse3Utf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &x86::DecodeSsse3<ByteOrder::LittleEndian>
                                          : &x86::DecodeSsse3<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
