// The decoder's paths this processor runs, and the one this process takes
// (the paths themselves are rows of KernelDispatch.cpp).

#include "Utf16Decode.h"

#include "KernelDispatch.h"

namespace Tarsel::Core::kernels {

// Turns a vector unit and a byte order into a decoder. The path dispatch picked for this process
// goes through the same mapping as an explicitly named unit.
std::vector<VectorUnit> Utf16DecodePaths() { return RunnablePaths(Kernel::Utf16Decode, MachineFeatures()); }

Utf16Decoder ChosenDecoder(ByteOrder order) {
  // The first call resolves both orders, whichever it asks for; later calls only select.
  static const Utf16Decoder little = DecoderFor(PathOf(Kernel::Utf16Decode), ByteOrder::LittleEndian);
  static const Utf16Decoder big = DecoderFor(PathOf(Kernel::Utf16Decode), ByteOrder::BigEndian);
  return order == ByteOrder::LittleEndian ? little : big;
}

} // namespace Tarsel::Core::kernels
