// A reading that gives a character text never holds is no reading of text,
// wherever the character stands: the readings are looked through in blocks,
// and a block's first, last or only character must be found as any other.

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "decision/CandidateReadings.h"
#include "decision/TextCharacters.h"

using namespace Tarsel::Core::decision;

namespace {

// `length` ideographs in UTF-32LE, with `c` in place of the one at `at`.
std::string Utf32With(char32_t c, std::size_t at, std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t unit = i == at ? std::uint32_t(c) : 0x4E2D;
    for (int shift = 0; shift < 32; shift += 8)
      bytes += static_cast<char>(unit >> shift & 0xFF);
  }
  return bytes;
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", unsigned(c));
  return text;
}

} // namespace

TEST(ControlCharacter, IsFoundAtEveryPlaceOfEveryBlock) {
  // Those text does not hold, and those it does at the edges of what a
  // block passes at once.
  const char32_t characters[] = {0x01,   0x08,   0x7F,   0x85,   0x9F,   0xE000,  0xF8FF,  0xFDD0,   0xFDEF,
                                 0xFFFE, 0xFFFF, 0x1FFFE, 0x10FFFF, 0x09, 0x0A,    0x0D,    0x1B,     0x20,
                                 0x7E,   0xA0,   0xD7FF, 0xF900, 0xFDCF, 0xFDF0,  0xFFFD,  0x10000,  0x10FFFD};
  for (const char32_t c : characters)
    for (const std::size_t length : {1, 15, 16, 17, 32, 33, 47}) {
      for (std::size_t at = 0; at < length; ++at) {
        const CandidateReading reading = ReadUnicode("UTF-32LE", Utf32With(c, at, length), false);
        EXPECT_EQ(reading.lostBecause, IsTextCharacter(c) ? "" : "reads a control character, U+" + Hex(c))
            << "U+" << Hex(c) << " at " << at << " of " << length;
      }
    }
}

TEST(ControlCharacter, TheFirstOfSeveralIsNamed) {
  std::string bytes = Utf32With(0xE000, 20, 40);
  bytes.replace(4 * 35, 4, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(ReadUnicode("UTF-32LE", bytes, false).lostBecause, "reads a control character, U+E000");
  bytes.replace(4 * 3, 4, std::string("\x85\0\0\0", 4));
  EXPECT_EQ(ReadUnicode("UTF-32LE", bytes, false).lostBecause, "reads a control character, U+0085");
}

// A byte of binary data is a control that text does not hold, shift out and
// in aside where they shift: every byte value, both ways.
TEST(ControlCharacter, BinaryBytesAreTheControlsTextDoesNotHold) {
  for (unsigned byte = 0; byte < 256; ++byte)
    for (const bool shifts : {false, true}) {
      const bool shift = byte == 0x0E || byte == 0x0F;
      EXPECT_EQ(IsBinaryByte(static_cast<std::uint8_t>(byte), shifts),
                byte < 0x80 && !IsTextCharacter(byte) && !(shifts && shift))
          << byte << (shifts ? " with shifts" : "");
    }
}
