#pragma once

#include "Utf8Validator.h"

namespace Tarsel::Core::detail {

#if defined(__x86_64__)
Utf8Check Ssse3Utf8Check();
Utf8Check Avx2Utf8Check();
#endif
#if defined(__aarch64__)
Utf8Check NeonUtf8Check();
#endif

// The vector check for `unit`, or none where this build has none.
inline Utf8Check VectorUtf8Check(VectorUnit unit) {
#if defined(__x86_64__)
  return unit == VectorUnit::Avx2 ? Avx2Utf8Check() : unit == VectorUnit::Ssse3 ? Ssse3Utf8Check() : nullptr;
#elif defined(__aarch64__)
  return unit == VectorUnit::Neon ? NeonUtf8Check() : nullptr;
#else
  (void)unit;
  return nullptr;
#endif
}

} // namespace Tarsel::Core::detail
