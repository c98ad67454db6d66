#pragma once

#include <string>

namespace Tarsel::Core::decision {

// Whether `sample` holds an ISO-2022 escape sequence that designates a
// double-byte set (Japanese, Korean or Chinese): what makes seven-bit text
// more than ASCII. Other escapes (a terminal's colours) leave it ASCII.
bool HasSevenBitDesignations(const std::string& sample);

} // namespace Tarsel::Core::decision
