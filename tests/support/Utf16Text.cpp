/*
 * Appends single code points to a byte string as UTF-8 or little-endian UTF-16, without refusing
 * any value: a lone surrogate is written like its neighbours.
 */
#include "Utf16Text.h"

namespace testing_support {

namespace {

void AppendUnit(std::string& bytes, std::uint32_t unit) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8 & 0xFF);
}

} // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs a code point from 0x10000 to 0x10FFFF, since the subtraction would wrap below that. For
// 0x1F600 the remainder 0xF600 splits into 0x3D and 0x200, giving D83D and DE00.
SurrogatePair SurrogatesOf(std::uint32_t codePoint) {
  return {static_cast<std::uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10)),
          static_cast<std::uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF))};
}

void AppendUtf16Le(std::string& bytes, std::uint32_t codePoint) {
  if (codePoint < 0x10000) {
    AppendUnit(bytes, codePoint);
    return;
  }
  const SurrogatePair pair = SurrogatesOf(codePoint);
  AppendUnit(bytes, pair.lead);
  AppendUnit(bytes, pair.trail);
}

} // namespace testing_support
