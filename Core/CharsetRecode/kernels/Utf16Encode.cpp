// The encoder of each path, and of the one this process takes.

#include "Utf16Encode.h"

#include "KernelDispatch.h"
#include "Utf16EncodePaths.h"

namespace Tarsel::Core::kernels {

std::vector<VectorUnit> Utf16EncodePaths() { return RunnablePaths(Kernel::Utf16Encode, MachineFeatures()); }

Utf16Encoder EncoderFor(VectorUnit unit, ByteOrder order) {
  switch (unit) {
#if defined(CHARSETRECODE_X86_KERNELS)
  case VectorUnit::Ssse3: return Ssse3Utf16Encoder(order);
  case VectorUnit::Avx2: return Avx2Utf16Encoder(order);
  case VectorUnit::Avx512: return Avx512Utf16Encoder(order);
#endif
  default: return ScalarUtf16Encoder(order);
  }
}

Utf16Encoder ChosenEncoder(ByteOrder order) {
  static const Utf16Encoder little = EncoderFor(PathOf(Kernel::Utf16Encode), ByteOrder::LittleEndian);
  static const Utf16Encoder big = EncoderFor(PathOf(Kernel::Utf16Encode), ByteOrder::BigEndian);
  return order == ByteOrder::LittleEndian ? little : big;
}

} // namespace Tarsel::Core::kernels
