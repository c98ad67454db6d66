#pragma once

// The decoder's paths, one source each, all of the shape Utf16Decoder.

#include "Utf16Decode.h"

namespace Tarsel::Core::kernels {

Utf16Decoder ScalarUtf16Decoder(ByteOrder order);

#if defined(__x86_64__)
#define CHARSETRECODE_X86_KERNELS 1
Utf16Decoder Sse2Utf16Decoder(ByteOrder order);
Utf16Decoder Ssse3Utf16Decoder(ByteOrder order);
Utf16Decoder Avx2Utf16Decoder(ByteOrder order);
Utf16Decoder Avx512Utf16Decoder(ByteOrder order);
#endif

#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CHARSETRECODE_NEON_KERNELS 1
Utf16Decoder NeonUtf16Decoder(ByteOrder order);
#endif

} // namespace Tarsel::Core::kernels
