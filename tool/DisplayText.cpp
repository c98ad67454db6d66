/*
 * Escapes control characters so that text stays on one line.
 */
#include "DisplayText.h"

#include <cstdio>

namespace charset_recode {

std::string Displayed(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte would be negative and pass for a control.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

} // namespace charset_recode
