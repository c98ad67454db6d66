// A text's pairs, as the models cost them: folded, only those that touch a
// character from U+0080, a run of word boundaries one, in the order they
// first come, and no more pairs than half the slots the text's length asks
// for (64 to 16,384, the least power of two of at least twice its length).

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "decision/LanguageScore.h"
#include "decision/TextFolding.h"

using namespace Tarsel::Core::decision;

namespace {

// The rule written plainly; and the characters from U+0080 that stand
// alone between two boundaries, in the order they first come, throughout.
FoldedPairs PlainPairsOf(const std::u32string& text, AloneCharacters& alone) {
  std::size_t slots = 64;
  while (slots < (1 << 14) && slots < 2 * text.size())
    slots *= 2;
  FoldedPairs pairs;
  std::map<std::pair<char32_t, char32_t>, std::size_t> places;
  char32_t beforePrevious = U'x';
  char32_t previous = U' ';
  for (const char32_t c : text) {
    const char32_t folded = Fold(c);
    if (folded == U' ' && previous == U' ')
      continue;
    if (folded == U' ' && previous >= 0x80 && beforePrevious == U' ') {
      const auto at = std::find_if(alone.begin(), alone.end(), [&](const auto& seen) { return seen.first == previous; });
      if (at == alone.end())
        alone.emplace_back(previous, 1);
      else
        ++at->second;
    }
    if ((folded >= 0x80 || previous >= 0x80) && pairs.size() < slots / 2) {
      const auto [at, added] = places.emplace(std::make_pair(previous, folded), pairs.size());
      if (added)
        pairs.push_back({previous, folded, 0});
      ++pairs[at->second].count;
    }
    beforePrevious = previous;
    previous = folded;
  }
  return pairs;
}

void ExpectPairsAsPlain(const std::u32string& text, const std::string& what) {
  AloneCharacters alone, plainAlone;
  const FoldedPairs ours = PairsOf(text, &alone);
  const FoldedPairs plain = PlainPairsOf(text, plainAlone);
  EXPECT_EQ(alone, plainAlone) << what;
  const FoldedPairs without = PairsOf(text);
  ASSERT_EQ(without.size(), ours.size()) << what;
  ASSERT_EQ(ours.size(), plain.size()) << what;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].first, plain[i].first) << what << ", pair " << i;
    EXPECT_EQ(ours[i].second, plain[i].second) << what << ", pair " << i;
    EXPECT_EQ(ours[i].count, plain[i].count) << what << ", pair " << i;
  }
}

// `length` characters drawn from `alphabet`.
std::u32string Drawn(std::mt19937& random, const std::u32string& alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::u32string text;
  for (std::size_t i = 0; i < length; ++i)
    text += alphabet[pick(random)];
  return text;
}

} // namespace

TEST(TextPairs, AreThePlainRulesPairs) {
  EXPECT_TRUE(PairsOf(U"").empty());
  EXPECT_TRUE(PairsOf(U"plain ASCII, no pair").empty());
  const FoldedPairs pairs = PairsOf(U"Été  ÉTÉ,\n\tété");
  // " é", "ét", "té", "é ", each the same folded, the boundaries one.
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].first, U' ');
  EXPECT_EQ(pairs[0].second, U'é');
  EXPECT_EQ(pairs[0].count, 3u);
  EXPECT_EQ(pairs[3].first, U'é');
  EXPECT_EQ(pairs[3].second, U' ');
  EXPECT_EQ(pairs[3].count, 2u);

  std::mt19937 random(34);
  const struct {
    const char* what;
    std::u32string alphabet;
  } kinds[] = {
      {"Latin with accents, capitals and runs of boundaries", U"aeioustnrÉéèàçÀ  ,.\n"},
      {"Cyrillic among ASCII", U"абвгдеёжАБВГДabc  \t"},
      {"ideographs, which repeat their pairs", U"中文字的是了我"},
      {"letters alone between boundaries", U"à a é ç  ü\n"},
  };
  for (const auto& kind : kinds)
    for (const std::size_t length : {1, 2, 31, 32, 33, 1000, 5000})
      ExpectPairsAsPlain(Drawn(random, kind.alphabet, length), std::string(kind.what) + ", " + std::to_string(length));
}

// More different pairs than half the slots: the count stops where the
// table is half full, whatever comes after, even pairs seen before.
TEST(TextPairs, StopAtHalfTheSlotsTheLengthAsksFor) {
  std::mt19937 random(34);
  std::u32string ideographs;
  for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c)
    ideographs += c;
  // And letters alone between spaces, past the last pair counted too.
  ideographs += U"     ééé";
  for (const std::size_t length : {100, 4096, 8191, 8192, 8193, 20000}) {
    const std::u32string text = Drawn(random, ideographs, length);
    ExpectPairsAsPlain(text, "ideographs, " + std::to_string(length));
    if (length > 10000) {
      EXPECT_EQ(PairsOf(text).size(), 8192u) << length;
    }
  }
}
