#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LanguageModel.h"

namespace Tarsel::Core::decision {

// Neighbours in folded text of which one is from U+0080, and how often
// they meet: what tells readings of the same bytes apart.
struct FoldedPair {
  char32_t first;
  char32_t second;
  std::uint32_t count;
};
using FoldedPairs = std::vector<FoldedPair>;

// The pairs of `text`, folded; only those that touch a character from
// U+0080.
FoldedPairs PairsOf(const std::u32string& text);

// What `pairs` cost in `model`: the cost of each second character given
// the first, summed over every pair. Lower is likelier.
std::uint64_t CostIn(const LanguageModel& model, const FoldedPairs& pairs);

// What the characters alone cost, each counted `count` times: a cheap
// first ranking.
std::uint64_t CharacterCostIn(const LanguageModel& model, const std::vector<std::pair<char32_t, std::uint32_t>>& characters);

// The cheapest of `models` for `pairs`, and its cost; null for none.
struct LanguageFit {
  const LanguageModel* model = nullptr;
  std::uint64_t cost = UINT64_MAX;
};
LanguageFit BestFit(const std::vector<const LanguageModel*>& models, const FoldedPairs& pairs);

} // namespace Tarsel::Core::decision
