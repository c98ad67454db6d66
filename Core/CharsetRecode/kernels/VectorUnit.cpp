// The units' names, as users give them.

#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

namespace {

// VectorUnitNamed searches only this list, so a unit left out here would still get a name from
// NameOf but could not be found by it.
constexpr VectorUnit kUnits[] = {VectorUnit::None, VectorUnit::Sse2,   VectorUnit::Ssse3,
                                 VectorUnit::Avx2, VectorUnit::Avx512, VectorUnit::Neon};

} // namespace

std::string NameOf(VectorUnit unit) {
  switch (unit) {
  case VectorUnit::None: return "scalar";
  case VectorUnit::Sse2: return "sse2";
  case VectorUnit::Ssse3: return "ssse3";
  case VectorUnit::Avx2: return "avx2";
  case VectorUnit::Avx512: return "avx512";
  case VectorUnit::Neon: return "neon";
  }
  return "?";
}

std::optional<VectorUnit> VectorUnitNamed(const std::string& name) {
  // The match is exact: "scalar" gives None, which counts as found, while "AVX2" gives nullopt.
  for (const VectorUnit unit : kUnits)
    if (NameOf(unit) == name)
      return unit;
  return std::nullopt;
}

} // namespace Tarsel::Core::kernels
