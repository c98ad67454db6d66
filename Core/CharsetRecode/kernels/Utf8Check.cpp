// The check of each path, of the one this process takes, and where a
// buffer's whole sequences end.

#include "Utf8Check.h"

#include "KernelDispatch.h"
#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

std::vector<VectorUnit> Utf8CheckPaths() { return RunnablePaths(Kernel::Utf8Check, MachineFeatures()); }

Utf8Check Utf8CheckFor(VectorUnit unit) {
  switch (unit) {
#if defined(CHARSETRECODE_X86_KERNELS)
  case VectorUnit::Ssse3: return &CheckUtf8Ssse3;
  case VectorUnit::Avx2: return &CheckUtf8Avx2;
  case VectorUnit::Avx512: return &CheckUtf8Avx512;
#endif
#if defined(CHARSETRECODE_NEON_KERNELS)
  case VectorUnit::Neon: return &CheckUtf8Neon;
#endif
  default: return &CheckUtf8Scalar;
  }
}

Utf8Check ChosenUtf8Check() {
  static const Utf8Check chosen = Utf8CheckFor(PathOf(Kernel::Utf8Check));
  return chosen;
}

std::size_t WholeSequencesPrefix(const unsigned char* bytes, std::size_t size) {
  // Back over up to three continuation bytes to the lead they follow.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const unsigned char byte = bytes[size - back];
    if ((byte & 0xC0) == 0x80)
      continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

} // namespace Tarsel::Core::kernels
