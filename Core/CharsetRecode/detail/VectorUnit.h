#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tarsel::Core::detail {

// The machine's vector units, from none up; each kernel of the library has
// a path for some of them.
enum class VectorUnit { None, Sse2, Ssse3, Avx2, Neon };

// The units this build has code for and this processor can run, None first.
std::vector<VectorUnit> MachineVectorUnits();

// "scalar", "sse2", "ssse3", "avx2", "neon": the names CHARSETRECODE_PATH takes.
std::string NameOf(VectorUnit unit);

// The unit that CHARSETRECODE_PATH forces every kernel to, when it names
// one this machine runs; read once. A kernel without a path for it takes
// its best one below it.
std::optional<VectorUnit> ForcedVectorUnit();

} // namespace Tarsel::Core::detail
