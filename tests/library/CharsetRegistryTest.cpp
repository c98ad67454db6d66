// The decision's registry of charsets: every table reads each byte as iconv
// does, every name and alias leads to its row, and declarations are found
// and the first declaration of an input leads to its row.

#include <cstdint>
#include <iterator>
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

// utf8::append throws for a surrogate or a value above U+10FFFF, so a caller has to sort out
// kNoCharacter before asking for the bytes.
std::string Utf8Of(char32_t c) {
  std::string text;
  utf8::append(static_cast<std::uint32_t>(c), std::back_inserter(text));
  return text;
}

TEST(CharsetRegistry, EveryTableReadsEachByteAsIconvDoes) {
  ASSERT_GT(kSingleByteTableCount, 40u);
  for (std::size_t i = 0; i < kSingleByteTableCount; ++i) {
    const SingleByteTable& table = kSingleByteTables[i];
    for (unsigned byte = 0; byte < 256; ++byte) {
      // The count constructor keeps byte 0 as a string of one byte, where a C string would be
      // empty.
      const std::optional<std::string> iconv = IconvToUtf8(table.charset, std::string(1, static_cast<char>(byte)));
      const char32_t c = table.characters[byte];
      if (c == kNoCharacter) {
        EXPECT_FALSE(iconv.has_value()) << table.charset << " byte " << byte;
      } else {
        // Should iconv refuse a byte the table reads, "(none)" stands in: its six bytes equal no
        // single character's UTF-8, so the check fails with a readable message instead of
        // throwing.
        EXPECT_EQ(iconv.value_or("(none)"), Utf8Of(c)) << table.charset << " byte " << byte;
      }
    }
  }
}

TEST(CharsetRegistry, EveryRowIsKnownToIconvAndHasItsTableAndModels) {
  for (const CharsetRow& row : Charsets()) {
    EXPECT_TRUE(IconvToUtf8(row.name, "a").has_value()) << row.name;
    // Comparing two booleans catches both mistakes: a single-byte row without a table, and a row
    // of another kind that has one.
    EXPECT_EQ(row.kind == CharsetKind::SingleByte, row.table != nullptr) << row.name;
    EXPECT_FALSE(ModelsOf(row).empty()) << row.name;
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
  for (const auto& entry : cases) {
    const CharsetRow* row = FindCharset(entry.spelling);
    // This has to be an assertion, since the next line reads through the pointer.
    ASSERT_NE(row, nullptr) << entry.spelling;
    EXPECT_STREQ(row->name, entry.row) << entry.spelling;
  }
  // UTF-8 has no row, so null is also the answer for a well-known charset.
  EXPECT_EQ(FindCharset("utf-8"), nullptr);
  EXPECT_EQ(FindCharset(""), nullptr);
}

TEST(DeclaredCharset, TheFirstDeclarationWithItsRow) {
  const DeclaredCharset xml = FindDeclaredCharset("<?xml version=\"1.0\" encoding=\"MacCyrillic\"?>\n<rss/>", true);
  EXPECT_EQ(xml.name, "MacCyrillic");
  ASSERT_NE(xml.row, nullptr);
  EXPECT_STREQ(xml.row->name, "MAC-CYRILLIC");
  const DeclaredCharset utf8 = FindDeclaredCharset("<meta charset=\"utf-8\">", true);
  EXPECT_EQ(utf8.name, "utf-8");
  EXPECT_EQ(utf8.row, nullptr);
  // An empty name means nothing was declared; a name with a null row, as for utf-8 above, is a
  // declaration without a row.
  EXPECT_TRUE(FindDeclaredCharset("plain text\n", true).name.empty());
}

TEST(SevenBitDesignations, OnlyDesignationsOfDoubleByteSets) {
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$B8+\x1B(B"));
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$)C\x0E!!\x0F"));
  // The designation alone is enough, with no shifted text after it.
  EXPECT_TRUE(HasSevenBitDesignations("\x1B$)A"));
  EXPECT_FALSE(HasSevenBitDesignations("\x1B[1;31merror\x1B[0m"));
  EXPECT_FALSE(HasSevenBitDesignations("cd ~{src,doc}"));
  // Cut off after the dollar sign, the sequence names no set yet.
  EXPECT_FALSE(HasSevenBitDesignations("\x1B$"));
}

} // namespace
