// The scalar decoder and the choice of a vector one.

#include "Utf16Decoder.h"

#include "Utf16Encoding.h"
#include "Utf16DecoderX86.h"

namespace Tarsel::Core::detail {

std::vector<VectorUnit> RunnableVectorUnits() {
  std::vector<VectorUnit> units{VectorUnit::None};
#if defined(CHARSETRECODE_X86_DECODERS)
  __builtin_cpu_init();
  // x86-64 always has SSE2.
  units.push_back(VectorUnit::Sse2);
  if (__builtin_cpu_supports("ssse3"))
    units.push_back(VectorUnit::Ssse3);
  if (__builtin_cpu_supports("avx2"))
    units.push_back(VectorUnit::Avx2);
#endif
  return units;
}

Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order) {
#if defined(CHARSETRECODE_X86_DECODERS)
  if (unit != VectorUnit::None)
    return X86Decoder(unit, order);
#endif
  (void)unit;
  return order == ByteOrder::LittleEndian ? &DecodeScalar<ByteOrder::LittleEndian> : &DecodeScalar<ByteOrder::BigEndian>;
}

Utf16Decoder BestDecoder(ByteOrder order) {
  static const VectorUnit best = RunnableVectorUnits().back();
  return DecoderFor(best, order);
}

} // namespace Tarsel::Core::detail
