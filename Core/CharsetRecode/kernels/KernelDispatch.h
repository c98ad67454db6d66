#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ProcessorFeatures.h"
#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

enum class Kernel { Utf16Decode, Utf8Check, Utf16Encode };

// The paths of `kernel` that a processor with `features` runs, VectorUnit
// order, the scalar one first.
std::vector<VectorUnit> RunnablePaths(Kernel kernel, const ProcessorFeatures& features);

// The path `kernel` takes on a processor with `features`: the first its
// order of preference has that the processor runs. The same every run.
VectorUnit PreferredPath(Kernel kernel, const ProcessorFeatures& features);

// With `forced` (a unit the processor runs): that path, or, where the
// kernel has none for it, the preferred one of those below it.
VectorUnit ChosenPath(Kernel kernel, const ProcessorFeatures& features, std::optional<VectorUnit> forced);

// The unit CHARSETRECODE_PATH names, if this processor runs it; read once.
std::optional<VectorUnit> ForcedVectorUnit();

// The path `kernel` takes in this process, chosen once.
VectorUnit PathOf(Kernel kernel);

// "UTF-16 decoder ssse3": the kernel and the path it takes here.
std::string PathName(Kernel kernel);

// "UTF-16 decoder ssse3, UTF-8 check avx2": what each kernel runs here.
std::string DescribePaths();

} // namespace Tarsel::Core::kernels
