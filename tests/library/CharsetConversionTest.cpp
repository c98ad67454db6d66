#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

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
  // The locale's charset in iconv's spellings ("/", "//"), and iconv's
  // suffixes, which change what a conversion does, are no charsets.
  for (const std::string& charset :
       {std::string("NO-SUCH-CHARSET"), std::string("HZ"), std::string(), std::string("UTF-8\0X", 7), std::string("/"),
        std::string("//"), std::string("//IGNORE"), std::string("CP1252//TRANSLIT"), std::string("UTF-8//IGNORE"),
        std::string("KOI8-R/")}) {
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

namespace {

// The charsets of each path: by table (multi-byte, single-byte, EBCDIC,
// and ones whose table holds a few sequences back for iconv: a letter that
// composes, three- and four-byte forms), UTF-8 by its check, and stateful
// ones by iconv alone.
const char* const kPathCharsets[] = {"SHIFT_JIS",   "CP932",       "EUC-JP",   "EUC-KR",       "CP949",
                                     "BIG5",        "CP950",       "GBK",      "GB18030",      "BIG5-HKSCS",
                                     "EUC-JISX0213", "EUC-TW",     "WINDOWS-1251", "IBM037",   "CP1255",
                                     "ISO-2022-JP", "UTF-8"};

// The charset's form of characters of many scripts, each as iconv makes it:
// the sequences a text in it is made of.
std::vector<std::string> SequencesOf(const std::string& charset) {
  testing_support::CodePointEncoder encode(charset);
  EXPECT_TRUE(encode.Opened()) << charset;
  std::vector<std::string> sequences;
  const auto add = [&](std::uint32_t cp) {
    if (const std::optional<std::string> sequence = encode(cp))
      sequences.push_back(*sequence);
  };
  for (std::uint32_t cp = 0x20; cp < 0x7F; cp += 3)
    add(cp);
  for (const std::uint32_t start : {0xA0u, 0x391u, 0x410u, 0x5D0u, 0x3041u, 0x30A1u, 0x4E00u, 0x7F00u, 0xAC00u,
                                    0xFF61u, 0x20000u, 0x1F600u})
    for (std::uint32_t cp = start; cp < start + 0x60; cp += 5)
      add(cp);
  add(0xFEFF);
  // Three bytes of UTF-8 from one byte (dashes, the euro and numero signs
  // of the Cyrillic code pages), SHIFT_JIS's yen sign and overline where
  // ASCII has the backslash and the tilde, and pairs whose second byte is
  // the backslash.
  for (const std::uint32_t cp : {0x2014u, 0x20ACu, 0x2116u, 0xA5u, 0x203Eu, 0x30BDu, 0x8868u})
    add(cp);
  return sequences;
}

std::string RandomText(const std::vector<std::string>& sequences, std::mt19937& random, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += sequences[random() % sequences.size()];
  return text;
}

// Our conversion against iconv given the whole input at once.
void ExpectAsIconv(const TemporaryDirectory& directory, const std::string& charset, const std::string& input,
                   const std::string& what) {
  const Outcome outcome = Convert(directory, input, charset);
  const testing_support::IconvOutcome expected = testing_support::IconvWholeInput(charset, input).value();
  if (expected.text) {
    std::string text = *expected.text;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
      text.erase(0, 3); // the mark is written once
    EXPECT_FALSE(outcome.invalidAt) << charset << ", " << what << ": refused at " << *outcome.invalidAt;
    EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + text) << charset << ", " << what << ": the outputs differ";
    return;
  }
  ASSERT_TRUE(outcome.invalidAt) << charset << ", " << what << ": iconv refuses it at " << expected.stoppedAt;
  EXPECT_EQ(*outcome.invalidAt, expected.stoppedAt) << charset << ", " << what;
  EXPECT_EQ(outcome.incomplete, expected.incomplete) << charset << ", " << what;
}

} // namespace

TEST(Utf8FromCharsetPaths, ConvertRandomTextAsIconvDoes) {
  const TemporaryDirectory directory;
  std::mt19937 random(20261223);
  for (const char* charset : kPathCharsets) {
    const std::vector<std::string> sequences = SequencesOf(charset);
    ASSERT_GE(sequences.size(), 20u) << charset;
    for (int round = 0; round < 3; ++round)
      ExpectAsIconv(directory, charset, RandomText(sequences, random, 30000), "random text");
    // A small file, converted in a buffer of its size's order, whose UTF-8
    // is longer than that.
    std::string small;
    for (std::string next = RandomText(sequences, random, 1); small.size() + next.size() < 16000;
         next = RandomText(sequences, random, 1))
      small += next;
    ExpectAsIconv(directory, charset, small, "a small file");
  }
}

TEST(Utf8FromCharsetPaths, JoinEverySequenceThatAReadCuts) {
  const TemporaryDirectory directory;
  std::mt19937 random(7);
  for (const char* charset : kPathCharsets) {
    const std::vector<std::string> sequences = SequencesOf(charset);
    const std::string after = RandomText(sequences, random, 20);
    // Every length of sequence the charset has, a few of each.
    std::vector<std::string> longer;
    for (const std::string& sequence : sequences)
      if (sequence.size() >= 2 && sequence[0] != '\x1b' &&
          std::count_if(longer.begin(), longer.end(), [&](const std::string& s) { return s.size() == sequence.size(); }) < 4)
        longer.push_back(sequence);
    for (const std::string& sequence : longer) {
      // The sequence across the first read's end, cut after each of its bytes.
      for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
        const std::string input = std::string(65536 - cut, 'a') + sequence + after;
        ExpectAsIconv(directory, charset, input, "cut after byte " + std::to_string(cut) + " of " + Hex(sequence));
      }
      // And ending the input inside it.
      ExpectAsIconv(directory, charset, "ab" + sequence.substr(0, sequence.size() - 1), "the input ends inside " + Hex(sequence));
    }
  }
}

TEST(Utf8FromCharsetPaths, NameEachInvalidByteWhereIconvDoes) {
  const TemporaryDirectory directory;
  std::mt19937 random(11);
  for (const char* charset : kPathCharsets) {
    const std::vector<std::string> sequences = SequencesOf(charset);
    std::string block = RandomText(sequences, random, 40);
    block.resize(std::min<std::size_t>(block.size(), 64));
    // A byte that no charset here takes in every place, and a lead or a
    // trail out of place, at each position of a block: alone, and at the
    // end of the first read.
    for (const char bad : {'\xFF', '\x80', '\xA1'}) {
      for (std::size_t at = 0; at < block.size(); ++at) {
        std::string input = block;
        input[at] = bad;
        ExpectAsIconv(directory, charset, input, Hex(std::string(1, bad)) + " at " + std::to_string(at));
        if (bad == '\x80' && at + 8 >= block.size())
          ExpectAsIconv(directory, charset, std::string(65536 - block.size(), 'a') + input,
                        "80 at " + std::to_string(at) + " of the first read's last block");
      }
    }
  }
}

// The table path goes through text in blocks of 64 bytes from a character's
// first byte: runs of ASCII copied in pieces of 16 and 64, the rest by entry.
// Its edges, for each kind of table: a sequence at every place of the first
// blocks after a run of ASCII of that length (a run of every length, a pair
// across a block's end), and in text of the charset from three offsets, an
// invalid byte, a lead or a trail out of place at every place of its first
// blocks. Each input is long enough to be taken in blocks.
TEST(Utf8FromCharsetPaths, ConvertEveryPlaceOfABlockAsIconvDoes) {
  const TemporaryDirectory directory;
  std::mt19937 random(64);
  for (const char* charset : {"SHIFT_JIS", "EUC-JP", "EUC-KR", "BIG5", "GB18030", "BIG5-HKSCS", "EUC-TW",
                              "WINDOWS-1251", "ISO-8859-2", "IBM037"}) {
    const std::vector<std::string> sequences = SequencesOf(charset);
    // One sequence of each length the charset has, from 0x80.
    std::vector<std::string> eachLength;
    for (const std::string& sequence : sequences)
      if (static_cast<unsigned char>(sequence[0]) >= 0x80 &&
          std::none_of(eachLength.begin(), eachLength.end(), [&](const std::string& s) { return s.size() == sequence.size(); }))
        eachLength.push_back(sequence);
    const std::string tail(200, 'z');
    for (const std::string& sequence : eachLength)
      for (std::size_t run = 0; run <= 140; ++run)
        ExpectAsIconv(directory, charset, std::string(run, 'a') + sequence + tail,
                      Hex(sequence) + " after " + std::to_string(run) + " bytes of ASCII");
    const std::string text = RandomText(sequences, random, 120);
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
      const std::string block = std::string(offset, 'a') + text;
      for (const char bad : {'\xFF', '\x80', '\xA1'}) {
        for (std::size_t at = offset; at < offset + 140 && at < block.size(); ++at) {
          std::string input = block;
          input[at] = bad;
          ExpectAsIconv(directory, charset, input, Hex(std::string(1, bad)) + " at " + std::to_string(at));
        }
      }
    }
  }
}

// CP949's A2 E8 has no character, and iconv refuses it only after moving
// past both bytes: the refusal is named where iconv given the whole input
// names it, and nothing after it is converted. Alone, after one step,
// within blocks, and across the first read's end.
TEST(Utf8FromCharsetPaths, NameARefusalWhereIconvDoesThoughItMovesPastTheBytes) {
  const std::string hangul = Bytes("B0 A1 B3 AA B4 D9");
  const struct {
    std::string input;
    std::uint64_t offset;
  } cases[] = {
      {Bytes("A2 A2 A2 A2 A2 A2 A2 E8 E2 E5 F2 A2 A2 FF FF FF"), 8},
      {Bytes("A2 E8") + hangul, 2},
      {std::string(300, 'a') + hangul + Bytes("A2 E8") + hangul + std::string(300, 'b'), 308},
      {std::string(65535, 'a') + Bytes("A2 E8") + hangul, 65537},
  };
  const TemporaryDirectory directory;
  for (const auto& c : cases) {
    const std::string name = Hex(c.input.substr(0, 16)) + "... of " + std::to_string(c.input.size()) + " bytes";
    ExpectAsIconv(directory, "CP949", c.input, name);
    const Outcome outcome = Convert(directory, c.input, "CP949");
    ASSERT_TRUE(outcome.invalidAt) << name;
    EXPECT_EQ(*outcome.invalidAt, c.offset) << name;
    const std::optional<std::string> before = IconvToUtf8("CP949", c.input.substr(0, c.offset - 2));
    EXPECT_TRUE(outcome.output == Bytes("EF BB BF") + before.value()) << name;
  }
}

// GB18030's sequences of four bytes go by the table in blocks as pairs do:
// the first and last of the plane below U+10000 and of those above it,
// ones past their ends and in the ranges between, a digit or a third byte
// out of place, each after a pair whose second byte could lead and before
// one, at each place of a block and alone.
TEST(Utf8FromCharsetPaths, ConvertGb18030sFourByteSequencesAsIconvDoes) {
  const char* const quads[] = {
      "81 30 81 30", "84 31 A4 39", "84 31 A5 30", "8F 39 FE 39", "90 30 81 30", "E3 32 9A 35",
      "E3 32 9A 36", "FD 30 81 30", "81 30 81 7F", "81 30 20 30", "81 30 FF 30", "81 39 EE 39",
  };
  const std::string pair = Bytes("B0 A1"); // its second byte is a lead too
  const std::string tail = Bytes("94 39 DA 33") + std::string(140, 'z') + Bytes("81 30 81 30");
  const TemporaryDirectory directory;
  for (const char* hex : quads) {
    const std::string quad = Bytes(hex);
    ExpectAsIconv(directory, "GB18030", quad, std::string(hex) + " alone");
    for (std::size_t run = 0; run <= 70; ++run) {
      ExpectAsIconv(directory, "GB18030", std::string(run, 'a') + pair + quad + pair + tail,
                    std::string(hex) + " after " + std::to_string(run) + " bytes of ASCII and a pair");
      ExpectAsIconv(directory, "GB18030", std::string(run, 'a') + quad + quad + "b" + tail,
                    std::string(hex) + " twice after " + std::to_string(run) + " bytes of ASCII");
    }
  }
}

TEST(Utf8FromCharsetPaths, LeaveToIconvTheUtf8FormsOnlyItTakes) {
  // Past U+10FFFF, which the check refuses and glibc converts as it is.
  const TemporaryDirectory directory;
  for (const std::string& form : {std::string("\xF4\x90\x80\x80"), std::string("\xF8\x88\x80\x80\x80")})
    for (const std::size_t before : {std::size_t{2}, std::size_t{65534}})
      ExpectAsIconv(directory, "UTF-8", std::string(before, 'a') + form + "b", Hex(form) + " after " + std::to_string(before));
}

TEST(Utf8FromCharsetPaths, StartEachFileInTheConvertersInitialState) {
  // The thread keeps the converter: a conversion that fails in a shifted
  // state must not leave the next file in it.
  const TemporaryDirectory directory;
  const Outcome failed = Convert(directory, "ab\x1b$B\x30\x21\x7e\x7e", "ISO-2022-JP");
  ASSERT_TRUE(failed.invalidAt);
  for (int file = 0; file < 3; ++file)
    EXPECT_EQ(Convert(directory, "0!", "ISO-2022-JP").output, Bytes("EF BB BF") + "0!") << file;
  // glibc's UTF-16 converter keeps the byte order of the last mark through
  // a reset.
  EXPECT_EQ(Convert(directory, Bytes("FE FF 00 41"), "UTF-16").output, Bytes("EF BB BF 41"));
  EXPECT_EQ(Convert(directory, Bytes("41 00"), "UTF-16").output, Bytes("EF BB BF") + IconvToUtf8("UTF-16", Bytes("41 00")).value());
  // And a table's converter after a refused sequence.
  ASSERT_TRUE(Convert(directory, "ab\x81\x30\x81", "GB18030").invalidAt);
  EXPECT_EQ(Convert(directory, "\x81\x30\x81\x30", "GB18030").output, Bytes("EF BB BF C2 80"));
}
