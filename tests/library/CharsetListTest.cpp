// The lists of charsets the library gives: the decision's, as the registry
// holds them, and iconv's, each of which the conversions read.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetList.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "decision/CharsetRegistry.h"

using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConvertibleCharsets;
using Tarsel::Core::DecidedCharsets;

namespace {

// Puts one space between words and none at either end, so a list compares equal to the registry's
// single string: {"a", "b"} gives "a b", and an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words)
    joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

TEST(CharsetList, TheDecidedCharsetsAreTheRegistrysRowsInItsOrder) {
  const auto decided = DecidedCharsets();
  const auto& rows = Tarsel::Core::decision::Charsets();
  // Ends the test on a size difference, since the loop below indexes both lists by the registry's
  // count.
  ASSERT_EQ(decided.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(decided[i].name, rows[i].name);
    EXPECT_EQ(Joined(decided[i].aliases), rows[i].aliases);
    EXPECT_EQ(Joined(decided[i].languages), rows[i].languages);
    // Its name and each alias find its row again.
    EXPECT_EQ(Tarsel::Core::decision::FindCharset(rows[i].name), &rows[i]);
    for (const std::string& alias : decided[i].aliases)
      EXPECT_EQ(Tarsel::Core::decision::FindCharset(alias), &rows[i]) << alias;
  }
  // The loop above leaves the script unchecked, so one charset for each of nine scripts pins it by
  // value.
  const std::map<std::string, std::string> scripts = {
      {"WINDOWS-1251", "Cyrillic"}, {"ISO-8859-2", "Latin"},  {"CP932", "Japanese"}, {"BIG5", "Chinese"},
      {"WINDOWS-1255", "Hebrew"},   {"CP874", "Thai"},        {"EUC-KR", "Korean"},  {"ISO-8859-7", "Greek"},
      {"WINDOWS-1256", "Arabic"},
  };
  for (const auto& [name, script] : scripts) {
    const auto found = std::find_if(decided.begin(), decided.end(), [&](const auto& c) { return c.name == name; });
    ASSERT_NE(found, decided.end()) << name;
    EXPECT_EQ(found->script, script) << name;
  }
}

TEST(CharsetList, EveryConvertibleCharsetIsReadAndTheDecidedOnesAreAmongThem) {
  const auto convertible = ConvertibleCharsets();
  // Names and aliases share this set. A name therefore fails the check below if it came earlier as
  // a name or as another charset's alias, while a repeated alias passes, its insert result being
  // ignored.
  std::set<std::string> names;
  for (const auto& charset : convertible) {
    EXPECT_TRUE(CharsetEncoding::ConvertsFrom(charset.name)) << charset.name;
    EXPECT_TRUE(names.insert(charset.name).second) << charset.name << " twice";
    for (const std::string& alias : charset.aliases)
      names.insert(alias);
  }
  // Of glibc's converters, its built-in ones and its aliases.
  for (const char* name : {"KOI8-R", "ISO-2022-JP-3", "IBM1047", "EUC-JISX0213", "UTF-8", "UTF-16LE", "UTF-7",
                           "ANSI_X3.4-1968", "ASCII", "CP1251", "WINDOWS-1251", "UCS-4LE"})
    EXPECT_EQ(names.count(name), 1u) << name;
  // A decided charset may be listed under its own name or as an alias of another; either satisfies
  // this.
  for (const auto& decided : DecidedCharsets())
    EXPECT_EQ(names.count(decided.name), 1u) << decided.name;
  // INTERNAL is the in-memory form glibc passes between its conversion steps, not a charset that
  // files are written in.
  EXPECT_EQ(names.count("INTERNAL"), 0u);
}

} // namespace
