// Which path each kernel takes: a fixed order of preference per kernel,
// the first path in it that the processor runs. Measured side by side (the
// conversion benchmark, one hyperfine run) rather than timed at start-up,
// which costs every small run and may choose differently from run to run.

#include "KernelDispatch.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace Tarsel::Core::kernels {

namespace {

// The order of preference, best first; a path missing here does not exist
// for that kernel (the UTF-8 check has none for SSE2, which has no byte
// shuffle). The widest unit comes first: measured side by side on ASCII,
// mixed scripts, CJK and CJK among ASCII markup, AVX2 is the fastest of the
// decoder's paths on each, once it encodes a block of mixed lengths whole
// rather than as two SSSE3 halves.
std::initializer_list<VectorUnit> Preference(Kernel kernel) {
  static constexpr std::initializer_list<VectorUnit> kUtf16Decode = {
      VectorUnit::Avx512, VectorUnit::Avx2, VectorUnit::Ssse3, VectorUnit::Sse2, VectorUnit::Neon, VectorUnit::None};
  static constexpr std::initializer_list<VectorUnit> kUtf8Check = {VectorUnit::Avx512, VectorUnit::Avx2,
                                                                    VectorUnit::Ssse3, VectorUnit::Neon,
                                                                    VectorUnit::None};
  // The encoder checks its input with the UTF-8 check of its unit first.
  static constexpr std::initializer_list<VectorUnit> kUtf16Encode = {VectorUnit::Avx512, VectorUnit::Avx2,
                                                                      VectorUnit::Ssse3, VectorUnit::None};
  return kernel == Kernel::Utf16Decode ? kUtf16Decode : kernel == Kernel::Utf8Check ? kUtf8Check : kUtf16Encode;
}

// Whether the processor runs `kernel`'s path for `unit`. The AVX-512
// decoder compresses bytes (VBMI2) and spreads masks (BMI2); the check
// needs neither.
bool Runs(Kernel kernel, VectorUnit unit, const ProcessorFeatures& features) {
  switch (unit) {
  case VectorUnit::None: return true;
  case VectorUnit::Sse2: return features.sse2;
  case VectorUnit::Ssse3: return features.ssse3;
  case VectorUnit::Avx2: return features.avx2;
  case VectorUnit::Avx512:
    return kernel == Kernel::Utf16Decode ? features.avx512bw && features.avx512vbmi2 && features.bmi2
                                         : features.avx512bw;
  case VectorUnit::Neon: return features.neon;
  }
  return false;
}

bool Has(Kernel kernel, VectorUnit unit) {
  const auto order = Preference(kernel);
  return std::find(order.begin(), order.end(), unit) != order.end();
}

// Whether the processor runs some kernel's path for `unit`: a unit to force.
bool MachineRuns(VectorUnit unit, const ProcessorFeatures& features) {
  for (const Kernel kernel : {Kernel::Utf16Decode, Kernel::Utf8Check, Kernel::Utf16Encode})
    if (Has(kernel, unit) && Runs(kernel, unit, features))
      return true;
  return false;
}

} // namespace

std::vector<VectorUnit> RunnablePaths(Kernel kernel, const ProcessorFeatures& features) {
  std::vector<VectorUnit> paths;
  for (const VectorUnit unit : Preference(kernel))
    if (Runs(kernel, unit, features))
      paths.push_back(unit);
  std::sort(paths.begin(), paths.end());
  return paths;
}

VectorUnit PreferredPath(Kernel kernel, const ProcessorFeatures& features) {
  for (const VectorUnit unit : Preference(kernel))
    if (Runs(kernel, unit, features))
      return unit;
  return VectorUnit::None;
}

VectorUnit ChosenPath(Kernel kernel, const ProcessorFeatures& features, std::optional<VectorUnit> forced) {
  if (!forced)
    return PreferredPath(kernel, features);
  if (Has(kernel, *forced) && Runs(kernel, *forced, features))
    return *forced;
  for (const VectorUnit unit : Preference(kernel))
    if (unit < *forced && Runs(kernel, unit, features))
      return unit;
  return VectorUnit::None;
}

std::optional<VectorUnit> ForcedVectorUnit() {
  static const std::optional<VectorUnit> forced = []() -> std::optional<VectorUnit> {
    const char* name = std::getenv("CHARSETRECODE_PATH");
    if (name == nullptr)
      return std::nullopt;
    const std::optional<VectorUnit> unit = VectorUnitNamed(name);
    if (!unit || !MachineRuns(*unit, MachineFeatures()))
      return std::nullopt;
    return unit;
  }();
  return forced;
}

VectorUnit PathOf(Kernel kernel) {
  static const VectorUnit utf16 = ChosenPath(Kernel::Utf16Decode, MachineFeatures(), ForcedVectorUnit());
  static const VectorUnit utf8 = ChosenPath(Kernel::Utf8Check, MachineFeatures(), ForcedVectorUnit());
  static const VectorUnit encoder = ChosenPath(Kernel::Utf16Encode, MachineFeatures(), ForcedVectorUnit());
  return kernel == Kernel::Utf16Decode ? utf16 : kernel == Kernel::Utf8Check ? utf8 : encoder;
}

std::string PathName(Kernel kernel) {
  const char* name = kernel == Kernel::Utf16Decode ? "UTF-16 decoder " : kernel == Kernel::Utf8Check ? "UTF-8 check " : "UTF-16 encoder ";
  return name + NameOf(PathOf(kernel));
}

std::string DescribePaths() { return PathName(Kernel::Utf16Decode) + ", " + PathName(Kernel::Utf8Check); }

} // namespace Tarsel::Core::kernels
