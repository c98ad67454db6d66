#pragma once

#include "Utf16Decoder.h"

#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CHARSETRECODE_NEON_DECODERS 1

namespace Tarsel::Core::detail {

// The decoder that uses AArch64's Advanced SIMD, which every such
// processor has.
Utf16Decoder NeonDecoder(ByteOrder order);

} // namespace Tarsel::Core::detail
#endif
