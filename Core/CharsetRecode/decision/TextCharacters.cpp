// The one definition of the characters that text holds.

#include "TextCharacters.h"

namespace Tarsel::Core::decision {

bool IsTextCharacter(char32_t c) {
  if (c < 0x20)
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A || c == 0x1B;
  if (c >= 0x7F && c < 0xA0)
    return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE || (c >= 0xE000 && c <= 0xF8FF))
    return false;
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool IsBinaryByte(std::uint8_t byte, bool shifts) {
  if (shifts && (byte == 0x0E || byte == 0x0F))
    return false;
  return byte < 0x80 && !IsTextCharacter(byte);
}

} // namespace Tarsel::Core::decision
