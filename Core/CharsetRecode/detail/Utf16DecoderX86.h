#pragma once

#include "Utf16Decoder.h"

#if defined(__x86_64__)
#define CHARSETRECODE_X86_DECODERS 1

namespace Tarsel::Core::detail {

// The decoder that uses `unit` (SSE2, SSSE3 or AVX2); the caller makes sure
// the processor has it.
Utf16Decoder X86Decoder(VectorUnit unit, ByteOrder order);

} // namespace Tarsel::Core::detail
#endif
