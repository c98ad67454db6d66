// Which path each kernel takes: a fixed order of preference per kernel,
// the first path in it that the processor runs. Measured side by side (the
// conversion benchmark, one hyperfine run) rather than timed at start-up,
// which costs every small run and may choose differently from run to run.

#include "KernelDispatch.h"

#include <algorithm>
#include <cstdlib>

#include "Utf16DecodePaths.h"
#include "Utf16EncodePaths.h"
#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

namespace {

// What a path needs of the processor, one bit a feature.
constexpr unsigned kNothing = 0;
constexpr unsigned kSse2 = 1u << 0;
constexpr unsigned kSsse3 = 1u << 1;
constexpr unsigned kAvx2 = 1u << 2;
constexpr unsigned kBmi2 = 1u << 3;
constexpr unsigned kAvx512bw = 1u << 4;
constexpr unsigned kAvx512vbmi2 = 1u << 5;
constexpr unsigned kNeon = 1u << 6;

unsigned FeaturesOf(const ProcessorFeatures& features) {
  return (features.sse2 ? kSse2 : 0u) | (features.ssse3 ? kSsse3 : 0u) | (features.avx2 ? kAvx2 : 0u) |
         (features.bmi2 ? kBmi2 : 0u) | (features.avx512bw ? kAvx512bw : 0u) |
         (features.avx512vbmi2 ? kAvx512vbmi2 : 0u) | (features.neon ? kNeon : 0u);
}

// A path's function where this build has it; a processor that could run
// the others reports none of their features.
#if defined(CHARSETRECODE_X86_KERNELS)
#define X86_PATH(function) &function
#else
#define X86_PATH(function) nullptr
#endif
#if defined(CHARSETRECODE_NEON_KERNELS)
#define NEON_PATH(function) &function
#else
#define NEON_PATH(function) nullptr
#endif

// One path of one kernel: its unit, what it needs and its function (the
// decoder's or the encoder's for each byte order, or the check).
struct KernelPath {
  Kernel kernel;
  VectorUnit unit;
  unsigned needs;
  Utf16Decoder (*decoder)(ByteOrder);
  Utf8Check check;
  Utf16Encoder (*encoder)(ByteOrder);
};

// Each kernel's paths in its order of preference, best first; a path
// missing here does not exist for that kernel (the UTF-8 check has none
// for SSE2, which has no byte shuffle). The widest unit comes first:
// measured side by side on ASCII, mixed scripts, CJK and CJK among ASCII
// markup, AVX2 is the fastest of the decoder's paths on each, once it
// encodes a block of mixed lengths whole rather than as two SSSE3 halves.
// The AVX-512 decoder compresses bytes (VBMI2) and spreads masks (BMI2);
// the check needs neither. The encoder checks its input with the UTF-8
// check of its unit first; its AVX-512 path compresses 32-bit lanes
// (AVX-512F) and takes the BMI2 shifts.
constexpr KernelPath kPaths[] = {
    {Kernel::Utf16Decode, VectorUnit::Avx512, kAvx512bw | kAvx512vbmi2 | kBmi2, X86_PATH(Avx512Utf16Decoder), nullptr, nullptr},
    {Kernel::Utf16Decode, VectorUnit::Avx2, kAvx2, X86_PATH(Avx2Utf16Decoder), nullptr, nullptr},
    {Kernel::Utf16Decode, VectorUnit::Ssse3, kSsse3, X86_PATH(Ssse3Utf16Decoder), nullptr, nullptr},
    {Kernel::Utf16Decode, VectorUnit::Sse2, kSse2, X86_PATH(Sse2Utf16Decoder), nullptr, nullptr},
    {Kernel::Utf16Decode, VectorUnit::Neon, kNeon, NEON_PATH(NeonUtf16Decoder), nullptr, nullptr},
    {Kernel::Utf16Decode, VectorUnit::None, kNothing, &ScalarUtf16Decoder, nullptr, nullptr},
    {Kernel::Utf8Check, VectorUnit::Avx512, kAvx512bw, nullptr, X86_PATH(CheckUtf8Avx512), nullptr},
    {Kernel::Utf8Check, VectorUnit::Avx2, kAvx2, nullptr, X86_PATH(CheckUtf8Avx2), nullptr},
    {Kernel::Utf8Check, VectorUnit::Ssse3, kSsse3, nullptr, X86_PATH(CheckUtf8Ssse3), nullptr},
    {Kernel::Utf8Check, VectorUnit::Neon, kNeon, nullptr, NEON_PATH(CheckUtf8Neon), nullptr},
    {Kernel::Utf8Check, VectorUnit::None, kNothing, nullptr, &CheckUtf8Scalar, nullptr},
    {Kernel::Utf16Encode, VectorUnit::Avx512, kAvx512bw | kBmi2, nullptr, nullptr, X86_PATH(Avx512Utf16Encoder)},
    {Kernel::Utf16Encode, VectorUnit::Avx2, kAvx2, nullptr, nullptr, X86_PATH(Avx2Utf16Encoder)},
    {Kernel::Utf16Encode, VectorUnit::Ssse3, kSsse3, nullptr, nullptr, X86_PATH(Ssse3Utf16Encoder)},
    {Kernel::Utf16Encode, VectorUnit::None, kNothing, nullptr, nullptr, &ScalarUtf16Encoder},
};

#undef X86_PATH
#undef NEON_PATH

bool Runs(const KernelPath& path, const ProcessorFeatures& features) {
  return (path.needs & ~FeaturesOf(features)) == 0;
}

// The row of `kernel`'s path for `unit`, if it has one.
const KernelPath* PathFor(Kernel kernel, VectorUnit unit) {
  for (const KernelPath& path : kPaths)
    if (path.kernel == kernel && path.unit == unit)
      return &path;
  return nullptr;
}

// The scalar row, which every kernel has and every machine runs.
const KernelPath& ScalarPath(Kernel kernel) { return *PathFor(kernel, VectorUnit::None); }

// Whether the processor runs some kernel's path for `unit`: a unit to force.
bool MachineRuns(VectorUnit unit, const ProcessorFeatures& features) {
  for (const KernelPath& path : kPaths)
    if (path.unit == unit && Runs(path, features))
      return true;
  return false;
}

} // namespace

std::vector<VectorUnit> RunnablePaths(Kernel kernel, const ProcessorFeatures& features) {
  std::vector<VectorUnit> paths;
  for (const KernelPath& path : kPaths)
    if (path.kernel == kernel && Runs(path, features))
      paths.push_back(path.unit);
  std::sort(paths.begin(), paths.end());
  return paths;
}

VectorUnit PreferredPath(Kernel kernel, const ProcessorFeatures& features) {
  return ChosenPath(kernel, features, std::nullopt);
}

VectorUnit ChosenPath(Kernel kernel, const ProcessorFeatures& features, std::optional<VectorUnit> forced) {
  // The forced path, or the first in the order of preference below it.
  for (const KernelPath& path : kPaths)
    if (path.kernel == kernel && (!forced || path.unit <= *forced) && Runs(path, features))
      return path.unit;
  return VectorUnit::None;
}

Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order) {
  const KernelPath* path = PathFor(Kernel::Utf16Decode, unit);
  if (path == nullptr || path->decoder == nullptr)
    path = &ScalarPath(Kernel::Utf16Decode);
  return path->decoder(order);
}

Utf16Encoder EncoderFor(VectorUnit unit, ByteOrder order) {
  const KernelPath* path = PathFor(Kernel::Utf16Encode, unit);
  if (path == nullptr || path->encoder == nullptr)
    path = &ScalarPath(Kernel::Utf16Encode);
  return path->encoder(order);
}

Utf8Check Utf8CheckFor(VectorUnit unit) {
  const KernelPath* path = PathFor(Kernel::Utf8Check, unit);
  return path != nullptr && path->check != nullptr ? path->check : ScalarPath(Kernel::Utf8Check).check;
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
  const char* name = kernel == Kernel::Utf16Decode ? "UTF-16 decoder "
                     : kernel == Kernel::Utf8Check ? "UTF-8 check "
                                                   : "UTF-16 encoder ";
  return name + NameOf(PathOf(kernel));
}

std::string DescribePaths() { return PathName(Kernel::Utf16Decode) + ", " + PathName(Kernel::Utf8Check); }

} // namespace Tarsel::Core::kernels
