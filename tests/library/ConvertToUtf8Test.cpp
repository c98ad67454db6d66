// The one conversion: every charset through the path that reads it as iconv
// does, one failure for each fault, and declarations that follow.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionOptions;
using Tarsel::Core::ConversionResult;
using Tarsel::Core::InvalidCharsetInput;
using testing_support::Bytes;
using testing_support::Hex;
using testing_support::IconvToUtf8;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

struct Converted {
  ConversionResult result;
  std::string output;
  std::optional<InvalidCharsetInput> failure;
};

Converted Convert(const std::string& input, const std::string& charset, ConversionOptions options = {}) {
  const TemporaryDirectory directory;
  const auto in = Tarsel::Core::DataInputFile::Create(ioPath(directory.Write("in", input)));
  Converted converted;
  {
    const auto out = Tarsel::Core::DataOutputFile::Create(ioPath(directory / "out"));
    try {
      converted.result = CharsetEncoding::ConvertToUtf8(*in, *out, charset, options);
    } catch (const InvalidCharsetInput& invalid) {
      converted.failure = invalid;
      out->Finish();
    }
  }
  converted.output = ReadFile(directory / "out").value();
  return converted;
}

std::string Utf16Le(const std::string& ascii) {
  std::string text;
  for (const char c : ascii)
    text += std::string{c, '\0'};
  return text;
}

TEST(ConvertToUtf8, TellsWhatItDid) {
  const Converted odd = Convert(Bytes("FF FE 41 00 42"), "UTF-16LE", {true, false});
  EXPECT_EQ(Hex(odd.output), "EF BB BF 41");
  EXPECT_EQ(odd.result.bytesWritten, 4u);
  EXPECT_EQ(odd.result.bytesRead, 5u);
  EXPECT_EQ(odd.result.bytesLeftOut, 1u);
  const Converted cyrillic = Convert("\xcf\xf0\xe8", "WINDOWS-1251");
  EXPECT_EQ(cyrillic.output, IconvToUtf8("WINDOWS-1251", "\xcf\xf0\xe8").value());
  EXPECT_EQ(cyrillic.result.bytesWritten, 6u);
  EXPECT_EQ(cyrillic.result.bytesLeftOut, 0u);
}

// Invalid UTF-16 fails as any invalid input does, where glibc's iconv says
// (its offsets, written out: under qemu the target's iconv may not be
// there to ask), on the decoder's path as on iconv's.
TEST(ConvertToUtf8, InvalidUtf16IsInvalidInputWhereIconvSaysSo) {
  struct Case {
    const char* charset;
    std::string input;
    std::uint64_t at;
    bool incomplete;
  };
  const Case cases[] = {
      {"UTF-16LE", Bytes("FF FE 41 00 00 DC 42 00"), 4, false}, // a lone trail, after a mark
      {"UTF-16LE", Bytes("41 00 00 D8 41 00"), 2, false},       // a lead with no trail
      {"UTF-16LE", Bytes("41 00 00 D8"), 2, true},              // a lead the input ends after
      {"UTF-16BE", Bytes("FE FF 00 41 DC 00"), 4, false},
      {"UTF-16", Bytes("FE FF 00 41 D8 00"), 4, true},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(c.input, c.charset);
    ASSERT_TRUE(converted.failure) << c.charset << " " << Hex(c.input);
    EXPECT_EQ(converted.failure->charset(), c.charset);
    EXPECT_EQ(converted.failure->byte_offset(), c.at) << c.charset << " " << Hex(c.input);
    EXPECT_EQ(converted.failure->incomplete(), c.incomplete) << Hex(c.input);
  }
}

TEST(ConvertToUtf8, DeclarationsFollowTheConversion) {
  struct Case {
    const char* charset;
    std::string input;
    std::string output;
    std::vector<std::string> rewritten; // the kinds told, with what they said
  };
  const std::string page = "<html><head><meta charset=\"Shift_JIS\"><title>\x93\xfa</title>";
  const Case cases[] = {
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>gar\xe7on</r>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>gar\xc3\xa7on</r>", {"XML declaration ISO-8859-1"}},
      {"SHIFT_JIS", page, "<html><head><meta charset=\"utf-8\"><title>\xe6\x97\xa5</title>",
       {"HTML meta charset Shift_JIS"}},
      // Decoded from UTF-16, the declaration of UTF-16 is wrong too.
      {"UTF-16LE", Bytes("FF FE") + Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"),
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", {"XML declaration UTF-16"}},
      {"UTF-8", "# -*- coding: utf-8 -*-\nx\n", "# -*- coding: utf-8 -*-\nx\n", {}},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(c.input, c.charset);
    EXPECT_EQ(converted.output, c.output) << c.charset;
    std::vector<std::string> told;
    for (const auto& declaration : converted.result.declarations)
      told.push_back(declaration.kind + " " + declaration.charset);
    EXPECT_EQ(told, c.rewritten) << c.charset;
    EXPECT_EQ(converted.result.bytesWritten, converted.output.size());
    // Kept, the text is iconv's to the byte.
    const Converted kept = Convert(c.input, c.charset, {false, true});
    std::string iconv = IconvToUtf8(c.charset, c.input).value();
    if (iconv.compare(0, 3, "\xEF\xBB\xBF") == 0)
      iconv.erase(0, 3);
    EXPECT_EQ(kept.output, iconv) << c.charset;
    EXPECT_TRUE(kept.result.declarations.empty());
  }
}

// A declaration past the head it is looked for in, or cut by the end of
// the head, stays as it is; the text before an invalid byte is written,
// its head as rewritten.
TEST(ConvertToUtf8, OnlyTheHeadIsRewrittenAndItIsWrittenBeforeAFailure) {
  const std::string late = std::string(1100, ' ') + "<meta charset=\"KOI8-R\">";
  EXPECT_EQ(Convert(late, "KOI8-R").output, late);
  const std::string cut = std::string(1010, ' ') + "<meta charset=\"KOI8-R\">" + std::string(100, 'x');
  EXPECT_EQ(Convert(cut, "KOI8-R").output, cut);
  const Converted failed = Convert("<?xml version='1.0' encoding='EUC-KR'?>\xff\xff", "EUC-KR");
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.output, "<?xml version='1.0' encoding='UTF-8'?>");
}

} // namespace
