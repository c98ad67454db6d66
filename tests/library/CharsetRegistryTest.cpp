// The decision's registry of charsets: every table reads each byte as iconv
// does, every name and alias leads to its row, every language of a row has
// a model, the Unicode forms and glibc's names are told by one table, and
// declarations are found and the first declaration of an input leads to
// its row.

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <utf8.h>

#include "../support/Iconv.h"
#include "decision/CharsetRegistry.h"
#include "decision/DeclaredCharset.h"
#include "decision/SevenBitDesignations.h"
#include "decision/SingleByteTables.h"

using namespace Tarsel::Core::decision;
using testing_support::IconvToUtf8;

namespace {

// utf8::append throws on a value that is no code point, such as a surrogate, so a table holding
// one ends the test with an exception rather than a mismatch.
std::string Utf8Of(char32_t c) {
  std::string text;
  utf8::append(static_cast<std::uint32_t>(c), std::back_inserter(text));
  return text;
}

TEST(CharsetRegistry, EveryTableReadsEachByteAsIconvDoes) {
  // A floor under the count: with an empty table list the loops would pass without checking
  // anything.
  ASSERT_GT(kSingleByteTableCount, 40u);
  for (std::size_t i = 0; i < kSingleByteTableCount; ++i) {
    const SingleByteTable& table = kSingleByteTables[i];
    for (unsigned byte = 0; byte < 256; ++byte) {
      // The count constructor keeps byte 0 as an input of one byte, where a C string would make it
      // empty.
      const std::optional<std::string> iconv = IconvToUtf8(table.charset, std::string(1, static_cast<char>(byte)));
      const char32_t c = table.characters[byte];
      // Checked both ways: a byte the table leaves out must be refused by iconv, and a byte it
      // holds must give the same character.
      if (c == kNoCharacter) {
        EXPECT_FALSE(iconv.has_value()) << table.charset << " byte " << byte;
      } else {
        // A refusal becomes "(none)", which no single encoded character equals, so it shows as a
        // mismatch with its byte instead of throwing.
        EXPECT_EQ(iconv.value_or("(none)"), Utf8Of(c)) << table.charset << " byte " << byte;
      }
    }
  }
}

bool HasModel(const std::string& tag) {
  for (std::size_t i = 0; i < LanguageModelCount(); ++i)
    if (tag == LanguageModels()[i].tag)
      return true;
  return false;
}

TEST(CharsetRegistry, EveryRowIsKnownToIconvAndHasItsTableAndModels) {
  for (const CharsetRow& row : Charsets()) {
    EXPECT_TRUE(IconvToUtf8(row.glibcName, "a").has_value()) << row.name;
    // An equivalence: a single-byte row must have a table, and a row of any other kind must have
    // none.
    EXPECT_EQ(row.kind == CharsetKind::SingleByte, row.table != nullptr) << row.name;
    EXPECT_FALSE(ModelsOf(row).empty()) << row.name;
    // A language without a model would be weighed by no one, silently.
    std::istringstream tags(row.languages);
    // Splits the languages at whitespace. An empty list would run this loop zero times, which is
    // why the row's models are checked for emptiness before it.
    for (std::string tag; tags >> tag;)
      EXPECT_TRUE(HasModel(tag)) << row.name << " names " << tag << ", which has no model";
    if (row.superset != nullptr) {
      EXPECT_NE(FindCharset(row.superset), nullptr) << row.name;
    }
  }
}

TEST(CharsetRegistry, FindsARowByAnySpelling) {
  const struct {
    const char* spelling;
    const char* row;
  } cases[] = {
      {"MacCyrillic", "MAC-CYRILLIC"}, {"x-mac-cyrillic", "MAC-CYRILLIC"}, {"windows-1251", "WINDOWS-1251"},
      {"cp1251", "WINDOWS-1251"},      {"ISO_8859-1", "ISO-8859-1"},      {"latin1", "ISO-8859-1"},
      {"Shift_JIS", "SHIFT_JIS"},      {"windows-31j", "CP932"},          {"ks_c_5601-1987", "CP949"},
      {"gbk", "GB18030"},              {"UHC", "CP949"},                  {"ibm866", "IBM866"},
  };
  // The spellings differ from the row's name in case, in punctuation or altogether. Several names
  // may share a row: "UHC" and "ks_c_5601-1987" both lead to CP949, and "gbk" to GB18030.
  for (const auto& entry : cases) {
    const CharsetRow* row = FindCharset(entry.spelling);
    ASSERT_NE(row, nullptr) << entry.spelling;
    EXPECT_STREQ(row->name, entry.row) << entry.spelling;
  }
  // Null is the answer for a Unicode form as well as for an empty name, so callers must test for
  // it.
  EXPECT_EQ(FindCharset("utf-8"), nullptr);
  EXPECT_EQ(FindCharset(""), nullptr);
}

TEST(CharsetRegistry, TellsTheUnicodeFormsAsSpelled) {
  const struct {
    const char* spelling;
    const char* form; // null: no Unicode form
    bool utf8;
    bool utf16;
  } cases[] = {
      {"UTF-8", "UTF-8", true, false},        {"utf8", "UTF-8", true, false},
      {"utf-16", "UTF-16", false, true},      {"UTF16LE", "UTF-16LE", false, true},
      {"utf-16be", "UTF-16BE", false, true},  {"UCS-2LE", "UCS-2LE", false, true},
      {"utf-32", "UTF-32", false, false},     {"UTF32BE", "UTF-32BE", false, false},
      {"utf_8", nullptr, false, false},       {"UTF-7", nullptr, false, false},
      {"WINDOWS-1252", nullptr, false, false}, {"", nullptr, false, false},
  };
  // Matching is stricter here than for rows: "utf8" and "UTF-8" are told but "utf_8" is not.
  // UCS-2LE counts as UTF-16, and the UTF-32 forms set neither flag.
  for (const auto& c : cases) {
    const UnicodeForm* form = FindUnicodeForm(c.spelling);
    // EXPECT_STREQ takes two null pointers as equal, so a spelling that is no form needs no branch
    // of its own.
    EXPECT_STREQ(form != nullptr ? form->name : nullptr, c.form) << c.spelling;
    EXPECT_EQ(IsUtf8(c.spelling), c.utf8) << c.spelling;
    EXPECT_EQ(IsUtf16(c.spelling), c.utf16) << c.spelling;
  }
  EXPECT_EQ(FindCharset("utf-16le"), nullptr) << "no decision weighs a Unicode form as a registry charset";
  // As many zero bytes as a unit has make one whole U+0000, valid in each form, so a failure here
  // points to a name iconv does not open.
  for (const UnicodeForm& form : UnicodeForms())
    EXPECT_TRUE(IconvToUtf8(form.name, std::string(form.unitBytes, '\0')).has_value()) << form.name;
}

TEST(CharsetRegistry, GivesTheNameGlibcOpens) {
  const struct {
    const char* charset;
    const char* glibc;
  } cases[] = {
      {"KOREAN", "CP949"},           {"korean", "CP949"},     {"CP943", "IBM943"},
      {"windows-1251", "WINDOWS-1251"}, {"MS_KANJI", "MS_KANJI"}, {"x-mac-cyrillic", "x-mac-cyrillic"},
      {"UTF-16LE", "UTF-16LE"},      {"HZ", "HZ"},
  };
  for (const auto& c : cases) {
    // A named string lives through the comparison, whether or not the returned pointer refers into
    // it.
    const std::string charset = c.charset;
    EXPECT_STREQ(GlibcName(charset), c.glibc) << c.charset;
  }
}

TEST(DeclaredCharset, TheFirstDeclarationWithItsRow) {
  const DeclaredCharset xml = FindDeclaredCharset("<?xml version=\"1.0\" encoding=\"MacCyrillic\"?>\n<rss/>", true);
  EXPECT_EQ(xml.name, "MacCyrillic");
  ASSERT_NE(xml.row, nullptr);
  EXPECT_STREQ(xml.row->name, "MAC-CYRILLIC");
  const DeclaredCharset utf8 = FindDeclaredCharset("<meta charset=\"utf-8\">", true);
  EXPECT_EQ(utf8.name, "utf-8");
  // A null row does not mean that nothing was declared: "utf-8" is found but has no row. Only the
  // empty name, as for the plain text below, says so.
  EXPECT_EQ(utf8.row, nullptr);
  EXPECT_TRUE(FindDeclaredCharset("plain text\n", true).name.empty());
}

TEST(SevenBitDesignations, OnlyDesignationsOfDoubleByteSets) {
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$B8+\x1B(B"));
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$)C\x0E!!\x0F"));
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$)A"));
  // Near misses: a colour sequence also begins with ESC, "~{" opens double-byte text in HZ but is
  // ordinary in a shell, and the last input stops before the byte that would name a set.
  EXPECT_FALSE(HasSevenBitDesignations("\x1B[1;31merror\x1B[0m"));
  EXPECT_FALSE(HasSevenBitDesignations("cd ~{src,doc}"));
  EXPECT_FALSE(HasSevenBitDesignations("\x1B$"));
}

} // namespace
