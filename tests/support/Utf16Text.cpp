/*
 * Builds UTF-16LE test input from code points, low byte of each unit first.
 */
#include "Utf16Text.h"

namespace testing_support {

namespace {

void AppendUnit(std::string& bytes, std::uint32_t unit) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8 & 0xFF);
}

} // namespace

// Needs a code point from 0x10000 to 0x10FFFF. U+1F600 leaves 0xF600, giving D800 + 3D = D83D and
// DC00 + 200 = DE00.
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
