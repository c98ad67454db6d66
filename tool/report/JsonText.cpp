/*
 * Builds a JSON string in one pass over the bytes, leaving it to SequenceAt to tell valid
 * multi-byte characters from stray bytes.
 */
#include "report/JsonText.h"

#include <cstdio>

#include "report/Utf8Sequence.h"

namespace charset_recode {

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto value = static_cast<unsigned char>(text[at]);
    char escape[8];
    if (value == '"' || value == '\\') {
      quoted += '\\';
      quoted += text[at++];
    } else if (value < 0x20 || value == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", value);
      quoted += escape;
      ++at;
    } else if (value < 0x80) {
      quoted += text[at++];
    } else if (char32_t character; const std::size_t length = SequenceAt(text, at, character)) {
      quoted.append(text, at, length);
      at += length;
    } else {
      // The byte is 0x80 or more here, giving U+DC80 to U+DCFF; SequenceAt refuses encoded
      // surrogates, so valid text cannot produce these.
      std::snprintf(escape, sizeof escape, "\\u%04x", 0xDC00 + value);
      quoted += escape;
      ++at;
    }
  }
  return quoted + "\"";
}

} // namespace charset_recode
