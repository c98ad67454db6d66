#pragma once

// The encoder's paths, one source each, all of the shape Utf16Encoder.

#include "Utf16DecodePaths.h"
#include "Utf16Encode.h"

namespace Tarsel::Core::kernels {

Utf16Encoder ScalarUtf16Encoder(ByteOrder order);

#if defined(CHARSETRECODE_X86_KERNELS)
Utf16Encoder Ssse3Utf16Encoder(ByteOrder order);
Utf16Encoder Avx2Utf16Encoder(ByteOrder order);
Utf16Encoder Avx512Utf16Encoder(ByteOrder order);
#endif

} // namespace Tarsel::Core::kernels
