// The check's paths this processor runs, the one this process takes (the
// paths themselves are rows of KernelDispatch.cpp), and where a buffer's
// whole sequences end.

#include "Utf8Check.h"

#include "KernelDispatch.h"

namespace Tarsel::Core::kernels {

std::vector<VectorUnit> Utf8CheckPaths() { return RunnablePaths(Kernel::Utf8Check, MachineFeatures()); }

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
