// The language models as a scorer relies on them: folded, sorted keys that
// it can search, every language there once, and a few facts of each script
// that a broken fold or a wrong source would overturn.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "decision/LanguageModel.h"
#include "decision/LanguageScore.h"
#include "decision/TextFolding.h"

namespace {

using namespace Tarsel::Core::decision;

constexpr char32_t kBoundary = U' ';
constexpr unsigned kAbsent = 256; // dearer than any cost a table holds

const LanguageModel* Find(const std::string& tag) {
  const LanguageModel* const end = LanguageModels() + LanguageModelCount();
  const LanguageModel* const found =
      std::find_if(LanguageModels(), end, [&](const LanguageModel& model) { return tag == model.tag; });
  return found == end ? nullptr : found;
}

bool HasCharacter(const LanguageModel& model, char32_t c) {
  return std::binary_search(model.characters, model.characters + model.characterCount, c);
}

// The cost of one folded character, or of a pair of them.
unsigned Cost(const LanguageModel& model, const std::u32string& text) {
  if (text.size() == 1) {
    const char32_t* const end = model.characters + model.characterCount;
    const char32_t* const found = std::lower_bound(model.characters, end, text[0]);
    return found != end && *found == text[0] ? model.characterCosts[found - model.characters] : kAbsent;
  }
  const std::uint64_t key = std::uint64_t{text[0]} << 21 | text[1];
  const std::uint64_t* const end = model.pairs + model.pairCount;
  const std::uint64_t* const found = std::lower_bound(model.pairs, end, key);
  return found != end && *found == key ? model.pairCosts[found - model.pairs] : kAbsent;
}

// The decision folds what it reads as the tables were folded.
bool IsFolded(char32_t c) { return Fold(c) == c; }

TEST(LanguageModels, HoldEveryLanguageOfTheLegacyCharsetsOnce) {
  const char* const tags[] = {"en", "fr", "de", "es", "pt", "it", "ca", "nl", "da", "nb", "sv", "fi",
                              "is", "ga", "eu", "gl", "eo", "mt", "pl", "cs", "sk", "hu", "ro", "hr",
                              "sl", "sq", "sr-Latn", "lt", "lv", "et", "tr", "vi", "ru", "uk", "be", "bg",
                              "sr-Cyrl", "mk", "el", "he", "ar", "fa", "th", "ja", "zh-Hans", "zh-Hant", "ko"};
  std::set<std::string> seen;
  for (std::size_t i = 0; i < LanguageModelCount(); ++i)
    EXPECT_TRUE(seen.insert(LanguageModels()[i].tag).second) << LanguageModels()[i].tag << " twice";
  for (const char* tag : tags)
    EXPECT_TRUE(seen.count(tag)) << tag << " has no model";
}

TEST(LanguageModels, AreFoldedSortedAndWhole) {
  for (std::size_t i = 0; i < LanguageModelCount(); ++i) {
    const LanguageModel& model = LanguageModels()[i];
    SCOPED_TRACE(model.tag);
    ASSERT_GT(model.characterCount, 0u);
    EXPECT_TRUE(model.name && *model.name);
    EXPECT_TRUE(HasCharacter(model, kBoundary));
    for (std::size_t c = 0; c < model.characterCount; ++c) {
      EXPECT_TRUE(IsFolded(model.characters[c])) << "U+" << std::hex << unsigned(model.characters[c]);
      EXPECT_GT(model.characterCosts[c], 0u); // no character is the whole text
      if (c > 0) {
        EXPECT_LT(model.characters[c - 1], model.characters[c]);
      }
    }
    for (std::size_t p = 0; p < model.pairCount; ++p) {
      const auto first = static_cast<char32_t>(model.pairs[p] >> 21);
      const auto second = static_cast<char32_t>(model.pairs[p] & 0x1FFFFF);
      EXPECT_TRUE(first >= 0x80 || second >= 0x80) << "an ASCII pair at " << p;
      EXPECT_TRUE(HasCharacter(model, first) && HasCharacter(model, second)) << "a pair of unknown characters at " << p;
      EXPECT_FALSE(first == kBoundary && second == kBoundary);
      EXPECT_GT(model.pairCosts[p], 0u);
      if (p > 0) {
        EXPECT_LT(model.pairs[p - 1], model.pairs[p]);
      }
    }
    // The boundary is among the commonest characters of every language.
    EXPECT_LT(Cost(model, U" "), 40u);
  }
}

TEST(LanguageModels, KnowEachScriptsLetters) {
  struct Fact {
    const char* tag;
    std::u32string common, rare; // a character or a pair of them
  };
  const Fact facts[] = {
      {"fr", U"é", U"ą"},   {"pl", U"ą", U"é"},   {"de", U"ü", U"ç"},     {"cs", U"ř", U"ő"},
      {"hu", U"ő", U"ř"},   {"tr", U"ı", U"ø"},   {"mt", U"ħ", U"ø"},     {"eo", U"ĉ", U"ç"},
      {"ro", U"ț", U"ő"}, {"tr", U"ș", U"ő"}, // s and t with a cedilla fold to the comma below
      {"vi", U"ư", U"ą"},   {"sr-Latn", U"ž", U"ж"}, {"ru", U"ст", U"ъь"}, {"uk", U"ї", U"ы"},
      {"sr-Cyrl", U"ђ", U"ы"}, {"el", U"ου", U"ωω"}, {"he", U"ו", U"ء"},    {"fa", U"ی", U"ي"},
      {"ar", U"ي", U"ی"},   {"th", U"า", U"ฃ"},   {"ja", U"の", U"们"},   {"zh-Hans", U"们", U"們"},
      {"zh-Hant", U"們", U"们"}, {"ko", U"다", U"の"},
  };
  for (const Fact& fact : facts) {
    const LanguageModel* const model = Find(fact.tag);
    ASSERT_NE(model, nullptr) << fact.tag;
    SCOPED_TRACE(fact.tag);
    EXPECT_LT(Cost(*model, fact.common), kAbsent);
    EXPECT_LT(Cost(*model, fact.common), Cost(*model, fact.rare));
  }
  // French sets its quotes apart with spaces; German closes „so“ with a
  // mark that Unicode counts as opening, glued to the word.
  EXPECT_GT(Find("fr")->openingAfterLetterCost, Find("de")->openingAfterLetterCost);
  // The ASCII words' letters, in pairs, tell the languages apart: "th" is
  // English, "ch" Czech as well, "ij" Dutch; a Cyrillic text's Latin words
  // are names and markup, English-like.
  const auto asciiPair = [](const char* tag, char before, char letter) {
    return unsigned(Find(tag)->asciiPairCosts[AsciiPairIndex(char32_t(before), char32_t(letter))]);
  };
  EXPECT_LT(asciiPair("en", 't', 'h'), asciiPair("cs", 't', 'h'));
  EXPECT_LT(asciiPair("nl", 'i', 'j'), asciiPair("en", 'i', 'j'));
  EXPECT_LT(asciiPair("ru", 't', 'h'), asciiPair("cs", 't', 'h'));
  EXPECT_LT(asciiPair("it", ' ', 'q'), asciiPair("pl", ' ', 'q'));
  EXPECT_EQ(Find("sr-Latn")->script, Script::Latin);
  EXPECT_EQ(Find("sr-Cyrl")->script, Script::Cyrillic);
  EXPECT_EQ(Find("vi")->script, Script::Latin);
}

} // namespace
