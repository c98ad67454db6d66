#pragma once

#include <cstdint>

namespace Tarsel::Core::decision {

// Whether text holds `c`: every character but the controls (tab, line
// breaks, form feed, DOS's end of file and escape aside), noncharacters,
// surrogates, private use and what lies beyond Unicode. A reading that
// gives any other is no reading of text; a byte of that kind marks binary
// data.
bool IsTextCharacter(char32_t c);

// A byte below 0x80 that text never holds, for the binary check: the
// controls that IsTextCharacter refuses. Shift out and shift in are text
// in ISO-2022-KR alone, which `shifts` says.
bool IsBinaryByte(std::uint8_t byte, bool shifts = false);

} // namespace Tarsel::Core::decision
