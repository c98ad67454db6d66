/*
 * Pins the encoding names, the bytes of the byte order marks and the function that recognizes a
 * mark at the start of a file. The mark arrays are compared byte for byte, with their trailing
 * zero. Recognition is tried on small files written to a temporary directory, and then on paths
 * that cannot be read as files.
 */
#include <CharsetRecode/CharsetEncoding.h>

#include <cstring>
#include <string>

#include <Tarsel/Exception.h>
#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using testing_support::Bytes;
using testing_support::TemporaryDirectory;

namespace {

// The size is a parameter because marks can contain zeros, at which a string built from the
// pointer alone would end.
std::string Mark(const unsigned char* array, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(array), size);
}

} // namespace

TEST(EncodingNames, AreTheIconvSpellings) {
  EXPECT_EQ(CharsetEncoding::UTF8, "UTF-8");
  EXPECT_EQ(CharsetEncoding::UTF16_BE, "UTF-16BE");
  EXPECT_EQ(CharsetEncoding::UTF16_LE, "UTF-16LE");
  EXPECT_EQ(CharsetEncoding::UTF32_BE, "UTF-32BE");
  EXPECT_EQ(CharsetEncoding::UTF32_LE, "UTF-32LE");
}

TEST(ByteOrderMarks, HoldEachMarkAndAZeroOutsideIt) {
  // Each array is one byte longer than its mark, so code that takes sizeof as the mark's length
  // has to subtract 1: the UTF-8 mark has 3 bytes in an array of 4.
  static_assert(sizeof CharsetEncoding::UTF8_BOM == 4);
  static_assert(sizeof CharsetEncoding::UTF16_BE_BOM == 3);
  static_assert(sizeof CharsetEncoding::UTF16_LE_BOM == 3);
  static_assert(sizeof CharsetEncoding::UTF32_BE_BOM == 5);
  static_assert(sizeof CharsetEncoding::UTF32_LE_BOM == 5);
  EXPECT_EQ(Mark(CharsetEncoding::UTF8_BOM, 4), Bytes("EF BB BF 00"));
  EXPECT_EQ(Mark(CharsetEncoding::UTF16_BE_BOM, 3), Bytes("FE FF 00"));
  EXPECT_EQ(Mark(CharsetEncoding::UTF16_LE_BOM, 3), Bytes("FF FE 00"));
  EXPECT_EQ(Mark(CharsetEncoding::UTF32_BE_BOM, 5), Bytes("00 00 FE FF 00"));
  EXPECT_EQ(Mark(CharsetEncoding::UTF32_LE_BOM, 5), Bytes("FF FE 00 00 00"));
  // The reason a mark's length is never found by looking for the zero.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(CharsetEncoding::UTF32_BE_BOM)), 0u);
}

TEST(CheckForUnicode, NamesTheMarkThatBeginsTheFile) {
  struct Case {
    const char* bytes;
    const char* answer;
  };
  // FF FE begins two marks, so the first four bytes decide: FF FE 00 00 is UTF-32LE, while FF FE
  // 00, one byte short of it, is still UTF-16LE. A file that holds only part of a mark gives an
  // empty answer, as an empty file does.
  const Case cases[] = {
      {"", ""},
      {"EF BB BF", "UTF-8"},
      {"EF BB BF 41 42 43", "UTF-8"},
      {"EF BB", ""},
      {"FE FF", "UTF-16BE"},
      {"FE FF 00 41", "UTF-16BE"},
      {"FF FE", "UTF-16LE"},
      {"FF FE 00", "UTF-16LE"},
      {"FF FE 41 00", "UTF-16LE"},
      {"FF FE 00 00", "UTF-32LE"}, // also UTF-16LE text whose first character is U+0000
      {"FF FE 00 00 41 00 00 00", "UTF-32LE"},
      {"00 00 FE FF", "UTF-32BE"},
      {"00 00 FE FF 00 00 00 41", "UTF-32BE"},
      {"00 00 FE", ""},
      {"FF", ""},
      {"FE", ""},
      {"00", ""},
      {"41 EF BB BF", ""},       // a mark later in the file
      {"41 42 FF FE 41 00", ""}, // likewise
      {"C3 A9 74 C3 A9", ""},    // UTF-8 without a mark
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    const std::string path = directory.Write("file", Bytes(c.bytes));
    EXPECT_EQ(CharsetEncoding::CheckForUnicode(ioPath(path)), c.answer) << c.bytes;
  }
}

TEST(CheckForUnicode, LetsTheStreamsExceptionThrough) {
  const TemporaryDirectory directory;
  EXPECT_THROW(CharsetEncoding::CheckForUnicode(ioPath(directory / "missing")), Tarsel::Core::IOException);
  // A directory exists but cannot be read as a file, and has to end in the same exception as a
  // missing path.
  EXPECT_THROW(CharsetEncoding::CheckForUnicode(ioPath(directory.path())), Tarsel::Core::IOException);
}
