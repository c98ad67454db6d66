// The scalar decoder: the reference every vector path is tested against.

#include "Utf16DecodePaths.h"
#include "Utf16DecodeUnits.h"

namespace Tarsel::Core::kernels {

Utf16Decoder ScalarUtf16Decoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &DecodeScalar<ByteOrder::LittleEndian> : &DecodeScalar<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels
