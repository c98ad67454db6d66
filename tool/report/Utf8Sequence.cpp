/*
 * Decodes and validates one UTF-8 sequence; on a result of 0 the character may hold a partial
 * value, so callers must test the length first.
 */
#include "report/Utf8Sequence.h"

namespace charset_recode {

std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t& character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) {
    character = lead;
    return 1;
  }
  // 0xC0 and 0xC1 could only begin overlong forms. For 0xC3 0xA9, 3 shifted by six bits plus 0x29
  // gives U+00E9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, character = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    character = (character << 6) | (byte(i) & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return 0;
  return length;
}

} // namespace charset_recode
