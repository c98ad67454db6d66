#pragma once

#include <cstdint>

namespace Tarsel::Core::decision {

// Whether text holds `c`: every character but the controls (tab, line
// breaks, form feed, DOS's end of file and escape aside), noncharacters,
// surrogates, private use and what lies beyond Unicode. A reading that
// gives any other is no reading of text; a byte of that kind marks binary
// data.
inline bool IsTextCharacter(char32_t c) {
  if (c >= 0xA0 && c < 0xD800)
    return true;
  if (c < 0x20)
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A || c == 0x1B;
  if (c >= 0x7F && c < 0xA0)
    return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || (c >= 0xE000 && c <= 0xF8FF))
    return false;
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// A byte below 0x80 that text never holds, for the binary check: the
// controls that IsTextCharacter refuses. Shift out and shift in are text
// in ISO-2022-KR alone, which `shifts` says.
inline bool IsBinaryByte(std::uint8_t byte, bool shifts = false) {
  // IsTextCharacter()'s controls in compares without a branch, for a head's
  // every byte asks: all below 0x20 but tab, the line breaks, form feed,
  // DOS's end of file and escape; and delete.
  return (byte <= 0x08) | ((byte >= 0x0E) & (byte <= 0x19) & !(shifts & (byte <= 0x0F))) |
         ((byte >= 0x1C) & (byte <= 0x1F)) | (byte == 0x7F);
}

} // namespace Tarsel::Core::decision
