// Readings scored by how likely their text is in a language.

#include "LanguageScore.h"

#include <algorithm>
#include <map>

#include "DecisionWeights.h"
#include "TextFolding.h"
#include "../detail/UnicodeProperties.h"

namespace Tarsel::Core::decision {

namespace {

// The alphabets, told apart where they meet inside a word: a letter of one
// next to a letter of another is what a page read as another page gives.
// Ideographs, kana and Hangul mix with Latin letters in real words, and
// with each other: they are no alphabet here.
enum class Alphabet { None, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Thai };

Alphabet AlphabetOf(char32_t c) {
  if (!detail::IsLetter(c))
    return Alphabet::None;
  if (c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF))
    return Alphabet::Latin;
  if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x1F00 && c <= 0x1FFF))
    return Alphabet::Greek;
  if (c >= 0x400 && c <= 0x52F)
    return Alphabet::Cyrillic;
  if (c >= 0x530 && c <= 0x58F)
    return Alphabet::Armenian;
  if (c >= 0x590 && c <= 0x5FF)
    return Alphabet::Hebrew;
  if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0xFB50 && c <= 0xFEFF))
    return Alphabet::Arabic;
  if (c >= 0xE00 && c <= 0xE7F)
    return Alphabet::Thai;
  return Alphabet::None;
}

bool AlphabetsMeet(char32_t first, char32_t second) {
  const Alphabet a = AlphabetOf(first);
  const Alphabet b = AlphabetOf(second);
  return a != Alphabet::None && b != Alphabet::None && a != b;
}

std::uint32_t CharacterCost(const LanguageModel& model, char32_t c, bool* known = nullptr) {
  const char32_t* end = model.characters + model.characterCount;
  const char32_t* found = std::lower_bound(model.characters, end, c);
  const bool there = found != end && *found == c;
  if (known != nullptr)
    *known = there;
  return there ? model.characterCosts[found - model.characters] : weights::kUnseenCharacter;
}

// The cost of `second` after `first`.
std::uint32_t ConditionalCost(const LanguageModel& model, char32_t first, char32_t second) {
  bool firstKnown = false;
  bool secondKnown = false;
  const std::uint32_t firstCost = CharacterCost(model, first, &firstKnown);
  const std::uint32_t secondCost = CharacterCost(model, second, &secondKnown);
  if (!secondKnown)
    return weights::kUnseenCharacter;
  const std::uint32_t unseenPair = AlphabetsMeet(first, second) ? weights::kAlphabetsMeet : weights::kUnseenPair;
  // A model that holds no pairs (characters alone carry it) has nothing
  // more to say of neighbours.
  if (!firstKnown || model.pairCount == 0)
    return secondCost + (unseenPair == weights::kAlphabetsMeet ? unseenPair : 0);
  const std::uint64_t key = std::uint64_t(first) << 21 | second;
  const std::uint64_t* end = model.pairs + model.pairCount;
  const std::uint64_t* found = std::lower_bound(model.pairs, end, key);
  if (found == end || *found != key)
    return secondCost + unseenPair;
  const std::uint32_t pairCost = model.pairCosts[found - model.pairs];
  return pairCost > firstCost ? pairCost - firstCost : 0;
}

} // namespace

FoldedPairs PairsOf(const std::u32string& text) {
  std::map<std::pair<char32_t, char32_t>, std::uint32_t> counts;
  char32_t previous = U' ';
  for (const char32_t c : text) {
    const char32_t folded = Fold(c);
    if (folded == U' ' && previous == U' ')
      continue;
    if (folded >= 0x80 || previous >= 0x80)
      ++counts[{previous, folded}];
    previous = folded;
  }
  FoldedPairs pairs;
  pairs.reserve(counts.size());
  for (const auto& [pair, count] : counts)
    pairs.push_back({pair.first, pair.second, count});
  return pairs;
}

std::uint64_t CostIn(const LanguageModel& model, const FoldedPairs& pairs) {
  std::uint64_t cost = 0;
  for (const FoldedPair& pair : pairs)
    cost += std::uint64_t(ConditionalCost(model, pair.first, pair.second)) * pair.count;
  return cost;
}

std::uint64_t CharacterCostIn(const LanguageModel& model,
                              const std::vector<std::pair<char32_t, std::uint32_t>>& characters) {
  std::uint64_t cost = 0;
  for (const auto& [c, count] : characters)
    cost += std::uint64_t(CharacterCost(model, c)) * count;
  return cost;
}

LanguageFit BestFit(const std::vector<const LanguageModel*>& models, const FoldedPairs& pairs) {
  LanguageFit fit;
  for (const LanguageModel* model : models)
    if (const std::uint64_t cost = CostIn(*model, pairs); cost < fit.cost)
      fit = {model, cost};
  return fit;
}

} // namespace Tarsel::Core::decision
