// The decoder of each path, and of the one this process takes.

#include "Utf16Decode.h"

#include "KernelDispatch.h"
#include "Utf16DecodePaths.h"

namespace Tarsel::Core::kernels {

// Turns a vector unit and a byte order into a decoder. The path dispatch picked for this process
// goes through the same mapping as an explicitly named unit.
std::vector<VectorUnit> Utf16DecodePaths() { return RunnablePaths(Kernel::Utf16Decode, MachineFeatures()); }

Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order) {
  switch (unit) {
#if defined(CHARSETRECODE_X86_KERNELS)
  case VectorUnit::Sse2: return Sse2Utf16Decoder(order);
  case VectorUnit::Ssse3: return Ssse3Utf16Decoder(order);
  case VectorUnit::Avx2: return Avx2Utf16Decoder(order);
  case VectorUnit::Avx512: return Avx512Utf16Decoder(order);
#endif
#if defined(CHARSETRECODE_NEON_KERNELS)
  case VectorUnit::Neon: return NeonUtf16Decoder(order);
#endif
  // Also takes units whose kernels are not compiled in: Neon in an x86 build gets the scalar
  // decoder.
  default: return ScalarUtf16Decoder(order);
  }
}

Utf16Decoder ChosenDecoder(ByteOrder order) {
  // The first call resolves both orders, whichever it asks for; later calls only select.
  static const Utf16Decoder little = DecoderFor(PathOf(Kernel::Utf16Decode), ByteOrder::LittleEndian);
  static const Utf16Decoder big = DecoderFor(PathOf(Kernel::Utf16Decode), ByteOrder::BigEndian);
  return order == ByteOrder::LittleEndian ? little : big;
}

} // namespace Tarsel::Core::kernels
