#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <filesystem>
#include <optional>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::InvalidCharsetInput;
using Tarsel::Core::UnsupportedCharset;
using testing_support::Bytes;
using testing_support::Hex;
using testing_support::IconvToUtf8;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

struct Outcome {
  std::optional<std::string> output; // the file written, if any
  std::optional<std::uint64_t> invalidAt;
  bool incomplete = false;
  std::string charsetNamed;
};

Outcome Convert(const TemporaryDirectory& directory, const std::string& input, const std::string& charset) {
  const std::string in = directory.Write("in", input);
  const std::string out = directory / "out";
  std::filesystem::remove(out);
  Outcome outcome;
  try {
    CharsetEncoding::Utf8FromCharset(ioPath(in), ioPath(out), charset);
  } catch (const InvalidCharsetInput& invalid) {
    outcome.invalidAt = invalid.byte_offset();
    outcome.incomplete = invalid.incomplete();
    outcome.charsetNamed = invalid.charset();
  }
  outcome.output = ReadFile(out);
  return outcome;
}

} // namespace

TEST(Utf8FromCharset, ConvertsTheLabelledCorpusAsIconvDoes) {
  const TemporaryDirectory directory;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CHARSETRECODE_CORPUS_DIR)) {
    if (entry.path().extension() != ".txt")
      continue;
    const std::string charset = entry.path().stem().string();
    const std::string text = ReadFile(entry.path().string()).value();
    const std::optional<std::string> expected = IconvToUtf8(charset, text);
    const Outcome outcome = Convert(directory, text, charset);
    if (expected) {
      EXPECT_FALSE(outcome.invalidAt) << entry.path();
      EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + *expected) << entry.path() << ": the conversions differ";
    } else {
      EXPECT_TRUE(outcome.invalidAt) << entry.path() << ": iconv refuses it, the conversion did not";
    }
    ++files;
  }
  EXPECT_GE(files, 20);
}

TEST(Utf8FromCharset, ConvertsEveryNameTheLibraryAnswers) {
  // The fallback's names for every code page the language table gives, and
  // the two of the code page table that glibc spells otherwise.
  struct Case {
    const char* name;
    std::string bytes;
    const char* glibcName;
  };
  const Case cases[] = {
      {"CP1250", "\x8a\xe8", "CP1250"},  {"CP1251", "\xcf\xf0", "CP1251"},   {"CP1252", "\x80\xe9", "CP1252"},
      {"CP1253", "\xe1\xe2", "CP1253"},  {"CP1254", "\xf0\xfe", "CP1254"},   {"CP1255", "\xf9\xec", "CP1255"},
      {"CP1256", "\xc7\xe1", "CP1256"},  {"CP1257", "\xe0\xe8", "CP1257"},   {"CP1258", "\xd2\xe0", "CP1258"},
      {"CP874", "\xa1\xa2", "CP874"},    {"MS_KANJI", "\x82\xa0", "MS_KANJI"}, {"GB18030", "\xc4\xe3", "GB18030"},
      {"BIG-5", "\xa4\xa4", "BIG-5"},    {"KOREAN", "\xb0\xa1\x81\x41", "CP949"},
      {"CP943", "\x82\xa0", "IBM943"},   {"korean", "\xb0\xa1", "CP949"},
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    const Outcome outcome = Convert(directory, c.bytes, c.name);
    EXPECT_FALSE(outcome.invalidAt) << c.name;
    EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + IconvToUtf8(c.glibcName, c.bytes).value()) << c.name;
  }
}

TEST(Utf8FromCharset, RefusesACharsetItCannotConvertBeforeTouchingAnyFile) {
  const TemporaryDirectory directory;
  const std::string in = directory.Write("in", "text");
  for (const std::string& charset : {std::string("NO-SUCH-CHARSET"), std::string("HZ"), std::string(), std::string("UTF-8\0X", 7)}) {
    try {
      CharsetEncoding::Utf8FromCharset(ioPath(in), ioPath(directory / "out"), charset);
      ADD_FAILURE() << "'" << charset << "' was taken";
    } catch (const UnsupportedCharset& refused) {
      EXPECT_EQ(refused.charset(), charset);
      EXPECT_NE(std::string(refused.what()).find(charset.c_str()), std::string::npos) << refused.what();
    }
    EXPECT_FALSE(ReadFile(directory / "out")) << "the output was created for '" << charset << "'";
  }
}

TEST(Utf8FromCharset, NamesWhereInvalidOrIncompleteInputBegins) {
  struct Case {
    const char* charset;
    std::string input;
    std::uint64_t offset;
    bool incomplete;
  };
  const std::string many(70000, 'a'); // past the first read
  const Case cases[] = {
      {"ASCII", "ab\x80" "c", 2, false},
      {"WINDOWS-1253", "ab\xaa" "c", 2, false},
      {"SHIFT_JIS", "ab\x81\x20" "c", 2, false},
      {"SHIFT_JIS", "ab\x82", 2, true},
      {"SHIFT_JIS", many + "\x82", 70000, true},
      {"GB18030", "ab\x81\x7f" "c", 2, false},
      {"GB18030", "ab\x81\x30\x81", 2, true},
      {"ISO-2022-JP", "ab\x1b$B\x30", 5, true},
      {"ISO-2022-JP", "ab\x1b$B\x30\x21\x7e\x7e", 7, false},
      {"UTF-8", many + "\xc3(", 70000, false},
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    const Outcome outcome = Convert(directory, c.input, c.charset);
    const std::string name = std::string(c.charset) + " " + Hex(c.input.substr(c.input.size() > 12 ? c.input.size() - 12 : 0));
    ASSERT_TRUE(outcome.invalidAt) << name;
    EXPECT_EQ(*outcome.invalidAt, c.offset) << name;
    EXPECT_EQ(outcome.incomplete, c.incomplete) << name;
    EXPECT_EQ(outcome.charsetNamed, c.charset) << name;
    // The output holds the text before the sequence, and no more.
    const std::optional<std::string> before = IconvToUtf8(c.charset, c.input.substr(0, c.offset));
    EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + before.value()) << name;
  }
}

TEST(Utf8FromCharset, JoinsASequenceThatAReadCuts) {
  const TemporaryDirectory directory;
  // One two-byte character across the first read's end, for each offset.
  for (std::size_t before = 65534; before <= 65537; ++before) {
    const std::string input = std::string(before, 'a') + "\x82\xa0" + std::string(10, 'b');
    const Outcome outcome = Convert(directory, input, "SHIFT_JIS");
    EXPECT_FALSE(outcome.invalidAt) << before;
    EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + IconvToUtf8("SHIFT_JIS", input).value()) << before;
  }
}

TEST(Utf8FromCharset, WritesTheMarkOnceOrNotAtAll) {
  struct Case {
    const char* charset;
    std::string input;
    std::string text; // the UTF-8, less any mark
  };
  const Case cases[] = {
      {"UTF-8", Bytes("EF BB BF 41"), "A"},
      {"UTF-8", "A", "A"},
      {"UTF-16LE", Bytes("FF FE 41 00"), "A"},
      {"UTF-16", Bytes("FE FF 00 41"), "A"},
      {"UTF-32BE", Bytes("00 00 FE FF 00 00 00 41"), "A"},
      {"UTF-8", Bytes("41 EF BB BF"), "A" + Bytes("EF BB BF")}, // not at the head: a character
  };
  const TemporaryDirectory directory;
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Convert(directory, c.input, c.charset).output.value()), Hex(Bytes("EF BB BF") + c.text))
        << c.charset << " " << Hex(c.input);
    const std::string in = directory.Write("in", c.input);
    const auto input = Tarsel::Core::DataInputFile::Create(ioPath(in));
    const auto output = Tarsel::Core::DataOutputFile::Create(ioPath(directory / "bare"));
    CharsetEncoding::Utf8FromCharset(*input, *output, c.charset, false);
    EXPECT_EQ(Hex(ReadFile(directory / "bare").value()), Hex(c.text)) << "without the mark: " << c.charset;
  }
}

TEST(Utf8FromCharset, IgnoresTheOddLastByteOfUtf16AsUtf8FromUtf16Does) {
  const TemporaryDirectory directory;
  const std::string in = directory.Write("in", Bytes("FF FE 41 00 42"));
  for (const char* charset : {"UTF-16", "UTF-16LE", "utf-16le"}) {
    EXPECT_EQ(CharsetEncoding::Utf8FromCharset(ioPath(in), ioPath(directory / "out"), charset), 1u) << charset;
    EXPECT_EQ(Hex(ReadFile(directory / "out").value()), "EF BB BF 41") << charset;
  }
  // Elsewhere a lone byte at the end is an incomplete sequence.
  const Outcome outcome = Convert(directory, Bytes("FF FE 00 00 41 00 00 00 42"), "UTF-32LE");
  EXPECT_TRUE(outcome.invalidAt && outcome.incomplete);
  EXPECT_EQ(CharsetEncoding::Utf8FromCharset(ioPath(directory.Write("even", Bytes("41 00"))), ioPath(directory / "out"),
                                             "UTF-16LE"),
            0u);
}

TEST(Utf8FromCharset, RefusesToConvertAFileOntoItself) {
  const TemporaryDirectory directory;
  const std::string path = directory.Write("text", "\xcf\xf0\xe8\xe2\xe5\xf2");
  try {
    CharsetEncoding::Utf8FromCharset(ioPath(path), ioPath(directory.path() + "/./text"), "WINDOWS-1251");
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Tarsel::Core::IOException&) {
  }
  EXPECT_EQ(ReadFile(path), "\xcf\xf0\xe8\xe2\xe5\xf2");
}
