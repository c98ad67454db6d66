#pragma once

#include <optional>
#include <string>

namespace Tarsel::Core::kernels {

// The machine's vector units, from none up; each kernel has a path for some
// of them. A forced unit stands for those up to it, in this order.
enum class VectorUnit { None, Sse2, Ssse3, Avx2, Avx512, Neon };

// "scalar", "sse2", "ssse3", "avx2", "avx512", "neon": the names
// CHARSETRECODE_PATH takes.
std::string NameOf(VectorUnit unit);

// The unit a name stands for, if any.
std::optional<VectorUnit> VectorUnitNamed(const std::string& name);

} // namespace Tarsel::Core::kernels
