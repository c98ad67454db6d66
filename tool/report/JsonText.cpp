#include "report/JsonText.h"

#include <cstdio>

namespace charset_recode {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0: shortest forms
// only, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  unsigned low = 0x80, high = 0xBF; // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
      return 0;
  return length;
}

} // namespace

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
    } else if (const std::size_t length = Utf8SequenceAt(text, at); length != 0) {
      quoted.append(text, at, length);
      at += length;
    } else {
      std::snprintf(escape, sizeof escape, "\\u%04x", 0xDC00 + value);
      quoted += escape;
      ++at;
    }
  }
  return quoted + "\"";
}

} // namespace charset_recode
