// The encoder's paths this processor runs, and the one this process takes
// (the paths themselves are rows of KernelDispatch.cpp).

#include "Utf16Encode.h"

#include "KernelDispatch.h"

namespace Tarsel::Core::kernels {

std::vector<VectorUnit> Utf16EncodePaths() { return RunnablePaths(Kernel::Utf16Encode, MachineFeatures()); }

Utf16Encoder ChosenEncoder(ByteOrder order) {
  static const Utf16Encoder little = EncoderFor(PathOf(Kernel::Utf16Encode), ByteOrder::LittleEndian);
  static const Utf16Encoder big = EncoderFor(PathOf(Kernel::Utf16Encode), ByteOrder::BigEndian);
  return order == ByteOrder::LittleEndian ? little : big;
}

} // namespace Tarsel::Core::kernels
