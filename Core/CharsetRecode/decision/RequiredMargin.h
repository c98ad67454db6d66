#pragma once

#include <cstdint>

#include "CharsetRegistry.h"

namespace Tarsel::Core::decision {

// How far, in bits, a reading in `leader` must lead every reading of other
// text when `evidence` characters were scored where the readings differ:
// the calibrated margin (CalibrationTable.h). Infinite where no lead was
// ever enough.
double RequiredMarginBits(std::uint64_t evidence, const CharsetRow& leader);

// The most bits a character a reading of `script` may cost and be text,
// over `evidence` characters scored; of `language` (a model's tag), when
// given, what its own floor allows, where that is lower.
double FloorBitsPerCharacter(Script script, std::uint64_t evidence, const char* language = nullptr);

} // namespace Tarsel::Core::decision
