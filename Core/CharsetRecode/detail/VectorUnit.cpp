// What the processor runs, and the path a user may force.

#include "VectorUnit.h"

#include <algorithm>
#include <cstdlib>

namespace Tarsel::Core::detail {

// Lists the units the processor runs, in ascending enum order from None, and looks the value of
// CHARSETRECODE_PATH up in that list by name. A forced unit is therefore always one from the list.
// The environment is read at the first request, so later changes to it have no effect.
std::vector<VectorUnit> MachineVectorUnits() {
  std::vector<VectorUnit> units{VectorUnit::None};
#if defined(__x86_64__)
  __builtin_cpu_init();
  // x86-64 always has SSE2.
  units.push_back(VectorUnit::Sse2);
  if (__builtin_cpu_supports("ssse3"))
    units.push_back(VectorUnit::Ssse3);
  if (__builtin_cpu_supports("avx2"))
    units.push_back(VectorUnit::Avx2);
#elif defined(__aarch64__)
  // AArch64 always has Advanced SIMD.
  units.push_back(VectorUnit::Neon);
#endif
  return units;
}

std::string NameOf(VectorUnit unit) {
  switch (unit) {
  case VectorUnit::None: return "scalar";
  case VectorUnit::Sse2: return "sse2";
  case VectorUnit::Ssse3: return "ssse3";
  case VectorUnit::Avx2: return "avx2";
  case VectorUnit::Neon: return "neon";
  }
  return "?";
}

std::optional<VectorUnit> ForcedVectorUnit() {
  static const std::optional<VectorUnit> forced = []() -> std::optional<VectorUnit> {
    const char* name = std::getenv("CHARSETRECODE_PATH");
    if (name == nullptr)
      return std::nullopt;
    // Exact, case-sensitive match: "avx2" without AVX2 ends as nullopt, like an unset variable,
    // whereas "scalar" yields None, a forced choice.
    for (const VectorUnit unit : MachineVectorUnits())
      if (NameOf(unit) == name)
        return unit;
    return std::nullopt;
  }();
  return forced;
}

} // namespace Tarsel::Core::detail
