// The one definition of the characters that text holds.

#include "TextCharacters.h"

namespace Tarsel::Core::decision {

bool IsBinaryByte(std::uint8_t byte, bool shifts) {
  if (shifts && (byte == 0x0E || byte == 0x0F))
    return false;
  return byte < 0x80 && !IsTextCharacter(byte);
}

} // namespace Tarsel::Core::decision
