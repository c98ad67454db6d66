#pragma once

// The check's paths, one source each, all of the shape Utf8Check.

#include "Utf8Check.h"
#include "Utf16DecodePaths.h"

namespace Tarsel::Core::kernels {

Utf8CheckResult CheckUtf8Scalar(const unsigned char* bytes, std::size_t size);

#if defined(CHARSETRECODE_X86_KERNELS)
Utf8CheckResult CheckUtf8Ssse3(const unsigned char* bytes, std::size_t size);
Utf8CheckResult CheckUtf8Avx2(const unsigned char* bytes, std::size_t size);
Utf8CheckResult CheckUtf8Avx512(const unsigned char* bytes, std::size_t size);
#endif

#if defined(CHARSETRECODE_NEON_KERNELS)
Utf8CheckResult CheckUtf8Neon(const unsigned char* bytes, std::size_t size);
#endif

} // namespace Tarsel::Core::kernels
