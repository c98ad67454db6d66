// Any charset to any other: every kind of target as iconv writes it, the
// character a target has no form for (named, replaced or dropped), the
// marks of the Unicode forms, and each fault where iconv finds it.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionOptions;
using Tarsel::Core::ConversionResult;
using Tarsel::Core::InvalidCharsetInput;
using Tarsel::Core::Unrepresentable;
using Tarsel::Core::UnrepresentableCharacter;
using Tarsel::Core::UnsupportedCharset;
using testing_support::AppendUtf8;
using testing_support::Bytes;
using testing_support::Hex;
using testing_support::IconvFromUtf8;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

struct Converted {
  ConversionResult result;
  std::string output;
  std::optional<UnrepresentableCharacter> unrepresentable;
  std::optional<InvalidCharsetInput> invalid;
};

Converted Convert(const std::string& input, const std::string& from, const std::string& to,
                  ConversionOptions options = {}) {
  const TemporaryDirectory directory;
  const auto in = Tarsel::Core::DataInputFile::Create(ioPath(directory.Write("in", input)));
  Converted converted;
  {
    const auto out = Tarsel::Core::DataOutputFile::Create(ioPath(directory / "out"));
    try {
      converted.result = CharsetEncoding::Convert(*in, *out, from, to, options);
    } catch (const UnrepresentableCharacter& unrepresentable) {
      converted.unrepresentable = unrepresentable;
      out->Finish();
    } catch (const InvalidCharsetInput& invalid) {
      converted.invalid = invalid;
      out->Finish();
    }
  }
  converted.output = ReadFile(directory / "out").value();
  return converted;
}

// Text of every character of the Basic Multilingual Plane (and a few
// beyond) that `charset` has a form for, in random order among ASCII words
// and line feeds, longer than the conversion's steps so that its
// characters straddle them.
std::string TextOfEveryCharacter(const std::string& charset) {
  testing_support::CodePointEncoder encoder(charset);
  std::vector<char32_t> characters;
  for (char32_t c = 0x80; c < 0x10000; ++c)
    if ((c < 0xD800 || c >= 0xE000) && c != 0xFEFF && encoder(c))
      characters.push_back(c);
  for (const char32_t c : {0x1F600u, 0x10FFFDu, 0x20000u})
    if (encoder(c))
      characters.push_back(c);
  std::mt19937 random(3);
  std::string text;
  while (text.size() < 200 * 1024) {
    std::shuffle(characters.begin(), characters.end(), random);
    for (const char32_t c : characters) {
      AppendUtf8(text, c);
      if (random() % 5 == 0)
        text += random() % 7 == 0 ? "\n" : " word ";
    }
  }
  return text;
}

// `count` Cyrillic letters, а to я in turn.
std::string Cyrillic(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    AppendUtf8(text, U'\u0430' + static_cast<char32_t>(i % 32));
  return text;
}

} // namespace

// Each kind of target, and each path: the library's UTF-16 encoder, UTF-32,
// the reverse tables (with the pages that write some letters as a letter
// and its tone mark), iconv with state (ISO-2022-JP) and without.
TEST(ConvertBetween, WritesEachTargetAsIconvDoes) {
  for (const char* to : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "WINDOWS-1251", "WINDOWS-1252", "KOI8-R",
                         "IBM866", "MAC-CYRILLIC", "TCVN5712-1", "WINDOWS-1258", "ISO-8859-7", "SHIFT_JIS",
                         "GB18030", "BIG5", "EUC-KR", "ISO-2022-JP"}) {
    const std::string text = TextOfEveryCharacter(to);
    const Converted converted = Convert(text, "UTF-8", to);
    ASSERT_FALSE(converted.unrepresentable) << to << ": " << converted.unrepresentable->what();
    ASSERT_FALSE(converted.invalid) << to << ": " << converted.invalid->what();
    const std::string iconv = IconvFromUtf8(to, text).value();
    ASSERT_EQ(converted.output.size(), iconv.size()) << to;
    EXPECT_TRUE(converted.output == iconv) << to;
    EXPECT_EQ(converted.result.bytesRead, text.size()) << to;
    EXPECT_EQ(converted.result.bytesWritten, iconv.size()) << to;
  }
}

// From a charset other than UTF-8: through iconv's UTF-8 of it.
TEST(ConvertBetween, FromAnyCharsetToAnyOther) {
  struct Case {
    const char* from;
    const char* to;
  };
  for (const Case c : {Case{"WINDOWS-1251", "KOI8-R"}, Case{"SHIFT_JIS", "EUC-JP"}, Case{"UTF-16LE", "WINDOWS-1251"},
                       Case{"ISO-2022-JP", "UTF-16BE"}, Case{"GB18030", "UTF-32LE"}}) {
    // What both charsets hold.
    std::string text;
    {
      const std::string all = TextOfEveryCharacter(c.from);
      testing_support::CodePointEncoder target(c.to);
      for (std::size_t at = 0; at < all.size();) {
        std::size_t length = 1;
        while (at + length < all.size() && (static_cast<unsigned char>(all[at + length]) & 0xC0) == 0x80)
          ++length;
        const std::u32string one = [&] {
          const std::string utf32 = testing_support::IconvFromUtf8("UTF-32LE", all.substr(at, length)).value();
          return std::u32string(1, static_cast<char32_t>(static_cast<unsigned char>(utf32[0]) |
                                                         static_cast<unsigned char>(utf32[1]) << 8 |
                                                         static_cast<unsigned char>(utf32[2]) << 16));
        }();
        if (target(one[0]))
          text += all.substr(at, length);
        at += length;
      }
    }
    const std::string input = IconvFromUtf8(c.from, text).value();
    const Converted converted = Convert(input, c.from, c.to);
    ASSERT_FALSE(converted.unrepresentable) << c.from << " to " << c.to << ": " << converted.unrepresentable->what();
    EXPECT_TRUE(converted.output == IconvFromUtf8(c.to, text).value()) << c.from << " to " << c.to;
  }
}

// The character with no form stops the conversion, named with its line
// and its offset in the input, whatever the input's charset and the path
// of the target; the output holds the text before it.
TEST(ConvertBetween, NamesTheCharacterTheTargetHasNoFormFor) {
  struct Case {
    const char* from;
    std::string input;
    const char* to;
    std::string message;
    char32_t character;
    std::uint64_t line;
    std::uint64_t at;
    std::string before; // in the target
  };
  const std::string notes = "Dear Sirs,\nthe r\xc3\xa9sum\xc3\xa9 is here\nof Mr Erd\xc5\x91s, 12 pages\n";
  const Case cases[] = {
      {"UTF-8", notes, "WINDOWS-1252", "'\xc5\x91' (U+0151) at line 3, byte 41 has no form in WINDOWS-1252", 0x151, 3,
       41, "Dear Sirs,\nthe r\xe9sum\xe9 is here\nof Mr Erd"},
      // The same by iconv's path, and from UTF-16: offsets of the input.
      {"UTF-8", "Dear Sir,\nthe list is here\nof Mr Erd\xc5\x91s\n", "SHIFT_JIS",
       "'\xc5\x91' (U+0151) at line 3, byte 36 has no form in SHIFT_JIS", 0x151, 3, 36,
       IconvFromUtf8("SHIFT_JIS", "Dear Sir,\nthe list is here\nof Mr Erd").value()},
      {"UTF-16LE", IconvFromUtf8("UTF-16LE", notes).value(), "WINDOWS-1252",
       "'\xc5\x91' (U+0151) at line 3, byte 78 has no form in WINDOWS-1252", 0x151, 3, 78,
       "Dear Sirs,\nthe r\xe9sum\xe9 is here\nof Mr Erd"},
      // Among letters the table writes sixteen and more at a time.
      {"UTF-8", Cyrillic(70) + "\xd1\x90", "WINDOWS-1251",
       "'\xd1\x90' (U+0450) at line 1, byte 140 has no form in WINDOWS-1251", 0x450, 1, 140,
       IconvFromUtf8("WINDOWS-1251", Cyrillic(70)).value()},
      // A mark first is no character of the text; the line is the first.
      {"UTF-8", "\xEF\xBB\xBF" "ab \xe2\x82\xac", "ISO-8859-1",
       "'\xe2\x82\xac' (U+20AC) at line 1, byte 6 has no form in ISO-8859-1", 0x20AC, 1, 6, "ab "},
      // Stateful input, whose state the offset is found in: where the
      // character's bytes begin, the escape that designates its set first.
      {"ISO-2022-JP", "a\nb\x1b$B$\"\x1b(B", "WINDOWS-1251",
       "'\xe3\x81\x82' (U+3042) at line 2, byte 3 has no form in WINDOWS-1251", 0x3042, 2, 3, "a\nb"},
      {"ISO-2022-JP", "a\x1b$B$\"$$\x1b(B\n", "WINDOWS-1251",
       "'\xe3\x81\x82' (U+3042) at line 1, byte 1 has no form in WINDOWS-1251", 0x3042, 1, 1, "a"},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(c.input, c.from, c.to);
    ASSERT_TRUE(converted.unrepresentable) << c.from << " to " << c.to;
    EXPECT_EQ(converted.unrepresentable->what(), c.message);
    EXPECT_EQ(converted.unrepresentable->charset(), c.to);
    EXPECT_EQ(converted.unrepresentable->code_point(), c.character);
    EXPECT_EQ(converted.unrepresentable->line(), c.line);
    EXPECT_EQ(converted.unrepresentable->byte_offset(), c.at);
    EXPECT_EQ(Hex(converted.output), Hex(c.before)) << c.from << " to " << c.to;
  }
  // Far into a long input, past the conversion's steps.
  const std::string lines(100000, '\n');
  const Converted far = Convert(IconvFromUtf8("UTF-16BE", lines + "x\xc5\x91").value(), "UTF-16BE", "KOI8-R");
  ASSERT_TRUE(far.unrepresentable);
  EXPECT_EQ(far.unrepresentable->line(), 100001u);
  EXPECT_EQ(far.unrepresentable->byte_offset(), 200002u);
  // And in a stateful input's state that began chunks before: a run of
  // JIS X 0208 letters (Cyrillic, which the target has) designated once.
  std::string jis = "\x1b$B";
  for (int i = 0; i < 40000; ++i)
    jis += "'(";
  const Converted stateful = Convert(jis + "$\"\x1b(B\n", "ISO-2022-JP", "WINDOWS-1251");
  ASSERT_TRUE(stateful.unrepresentable);
  EXPECT_EQ(stateful.unrepresentable->code_point(), 0x3042u);
  EXPECT_EQ(stateful.unrepresentable->byte_offset(), 80003u);
  EXPECT_EQ(stateful.output, std::string(40000, '\xc6'));
}

// Replaced as iconv's transliteration replaces it (in the locale the
// process has), or dropped; counted either way, on the table's path and
// on iconv's.
TEST(ConvertBetween, ReplacesOrDropsWhatTheTargetLacksAndCountsIt) {
  const std::string text = "Erd\xc5\x91s \xe2\x80\x94 \xe2\x84\x96 \xe6\x97\xa5 end\n";
  for (const char* to : {"WINDOWS-1252", "ISO-8859-5", "EUC-KR", "ISO-2022-KR"}) {
    testing_support::CodePointEncoder encoder(to);
    std::uint64_t lacking = 0;
    std::string kept;
    for (const char32_t c : {U'E', U'r', U'd', U'\u0151', U's', U' ', U'\u2014', U' ', U'\u2116', U' ', U'\u65e5',
                             U' ', U'e', U'n', U'd', U'\n'}) {
      if (encoder(c))
        AppendUtf8(kept, c);
      else
        ++lacking;
    }
    ASSERT_NE(lacking, 0u) << to;
    ConversionOptions drop;
    drop.unrepresentable = Unrepresentable::Drop;
    const Converted dropped = Convert(text, "UTF-8", to, drop);
    EXPECT_EQ(Hex(dropped.output), Hex(IconvFromUtf8(to, kept).value())) << to;
    EXPECT_EQ(dropped.result.charactersDropped, lacking) << to;
    EXPECT_EQ(dropped.result.charactersReplaced, 0u) << to;

    ConversionOptions replace;
    replace.unrepresentable = Unrepresentable::Replace;
    const Converted replaced = Convert(text, "UTF-8", to, replace);
    // The same text as iconv's transliteration writes; for a stateful
    // target iconv designates its set again before each replacement, where
    // the conversion writes on in the state it is in.
    const std::string iconv = IconvFromUtf8(std::string(to) + "//TRANSLIT", text).value();
    EXPECT_EQ(testing_support::IconvToUtf8(to, replaced.output).value(), testing_support::IconvToUtf8(to, iconv).value())
        << to;
    if (std::string(to) != "ISO-2022-KR") {
      EXPECT_EQ(Hex(replaced.output), Hex(iconv)) << to;
    }
    EXPECT_EQ(replaced.result.charactersReplaced, lacking) << to;
    EXPECT_EQ(replaced.result.charactersDropped, 0u) << to;
  }
}

// UTF-16 and UTF-32 by those names have a mark unless asked not to, and
// are then big-endian as a reader without one takes them; the forms of a
// fixed byte order never have one; a mark that begins the input is never
// written twice.
TEST(ConvertBetween, MarksOfTheUnicodeForms) {
  struct Case {
    const char* to;
    bool mark;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"UTF-16", true, "a\xc3\xa9", "FF FE 61 00 E9 00"},
      {"UTF-16", true, "\xEF\xBB\xBF" "a", "FF FE 61 00"},
      {"UTF-16", false, "\xEF\xBB\xBF" "a", "00 61"},
      {"UTF-16LE", true, "\xEF\xBB\xBF" "a", "61 00"},
      {"UTF-16BE", true, "a\xf0\x9f\x98\x80", "00 61 D8 3D DE 00"},
      {"UTF-32", true, "a", "FF FE 00 00 61 00 00 00"},
      {"UTF-32", false, "a", "00 00 00 61"},
      {"UTF-32BE", true, "\xEF\xBB\xBF" "a", "00 00 00 61"},
      {"UTF-16", true, "", "FF FE"},
  };
  for (const Case& c : cases) {
    ConversionOptions options;
    options.unicodeMark = c.mark;
    EXPECT_EQ(Hex(Convert(c.input, "UTF-8", c.to, options).output), c.output) << c.to << " " << Hex(c.input);
  }
  // With its mark, as iconv writes it on this machine's byte order.
  if (IconvFromUtf8("UTF-16", "a").value() == Bytes("FF FE 61 00")) {
    EXPECT_EQ(Convert("a\n\xe6\x97\xa5", "UTF-8", "UTF-16").output, IconvFromUtf8("UTF-16", "a\n\xe6\x97\xa5").value());
  }
}

// Input that is not UTF-8 stops every path where iconv stops, the text
// before it written; one the end cuts is incomplete.
TEST(ConvertBetween, InvalidInputStopsWhereIconvDoes) {
  const std::string head = std::string(70000, 'a') + "\xd0\x96";
  for (const char* to : {"UTF-16LE", "UTF-32BE", "WINDOWS-1251", "EUC-JP"}) {
    for (const std::string& broken : {std::string("\xff"), std::string("\xed\xa0\x80"), std::string("\xe4\xb8" "a")}) {
      const std::string input = head + broken + "tail";
      const Converted converted = Convert(input, "UTF-8", to);
      ASSERT_TRUE(converted.invalid) << to << " " << Hex(broken);
      const testing_support::IconvOutcome iconv = testing_support::IconvFromUtf8WholeInput(to, input).value();
      EXPECT_EQ(converted.invalid->byte_offset(), iconv.stoppedAt) << to << " " << Hex(broken);
      EXPECT_EQ(converted.invalid->byte_offset(), head.size()) << to;
      EXPECT_FALSE(converted.invalid->incomplete());
      EXPECT_EQ(converted.invalid->charset(), "UTF-8");
      EXPECT_TRUE(converted.output == IconvFromUtf8(to, head).value()) << to;
    }
    const Converted cut = Convert(head + "\xe4\xb8", "UTF-8", to);
    ASSERT_TRUE(cut.invalid) << to;
    EXPECT_TRUE(cut.invalid->incomplete()) << to;
    EXPECT_EQ(cut.invalid->byte_offset(), head.size()) << to;
  }
  // From another charset, the offset is that of its input.
  const Converted sjis = Convert("ab\x82\xa0\x82", "SHIFT_JIS", "UTF-16LE");
  ASSERT_TRUE(sjis.invalid);
  EXPECT_EQ(sjis.invalid->byte_offset(), 4u);
  EXPECT_TRUE(sjis.invalid->incomplete());
}

// A target iconv cannot write fails before anything is written; so does
// a name that carries iconv's suffixes, which would change the conversion.
TEST(ConvertBetween, RefusesATargetItCannotWrite) {
  for (const char* to : {"NO-SUCH-CHARSET", "WINDOWS-1252//TRANSLIT", ""}) {
    const TemporaryDirectory directory;
    const auto in = Tarsel::Core::DataInputFile::Create(ioPath(directory.Write("in", "text")));
    const auto out = Tarsel::Core::DataOutputFile::Create(ioPath(directory / "out"));
    try {
      CharsetEncoding::Convert(*in, *out, "UTF-8", to);
      ADD_FAILURE() << to << " was converted to";
    } catch (const UnsupportedCharset& unsupported) {
      EXPECT_EQ(unsupported.charset(), to);
      EXPECT_EQ(unsupported.direction(), UnsupportedCharset::Direction::To);
    }
    EXPECT_EQ(out->Accepted(), 0u) << to;
    EXPECT_EQ(CharsetEncoding::ConvertsTo(to), false) << to;
  }
  EXPECT_TRUE(CharsetEncoding::ConvertsTo("KOREAN"));
  EXPECT_TRUE(CharsetEncoding::ConvertsTo("utf-8"));
}

// To UTF-8 it is ConvertToUtf8 itself, declarations rewritten.
TEST(ConvertBetween, ToUtf8IsTheConversionToUtf8) {
  const std::string input = "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a>\xf0\xd2</a>";
  const Converted converted = Convert(input, "KOI8-R", "UTF-8");
  EXPECT_EQ(converted.output, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xd0\x9f\xd1\x80</a>");
  ASSERT_EQ(converted.result.declarations.size(), 1u);
}
