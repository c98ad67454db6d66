// Readings scored by how likely their text is in a language.

#include "LanguageScore.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "DecisionWeights.h"
#include "MadeOnce.h"
#include "TextFolding.h"
#include "ZeroedBuffer.h"
#include "../detail/UnicodeProperties.h"

namespace Tarsel::Core::decision {

namespace {

// The vowel signs and points that the Thai, Hebrew and Arabic alphabets
// write over and under their letters: of the alphabet, as its letters are.
Alphabet MarkAlphabetOf(char32_t c) {
  // Tested in AlphabetOf only for characters that are not letters, so a vowel sign between two
  // letters of its own alphabet counts as no meeting of alphabets.
  if (c == 0xE31 || (c >= 0xE34 && c <= 0xE3A) || (c >= 0xE47 && c <= 0xE4E))
    return Alphabet::Thai;
  if ((c >= 0x591 && c <= 0x5BD) || c == 0x5BF || c == 0x5C1 || c == 0x5C2 || c == 0x5C4 || c == 0x5C5 || c == 0x5C7)
    return Alphabet::Hebrew;
  if ((c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6ED))
    return Alphabet::Arabic;
  return Alphabet::None;
}

// Alphabet::None on either side is no meeting, so a boundary, a digit or an ideograph may stand
// beside any letter.
bool AlphabetsMeet(char32_t first, char32_t second) {
  const Alphabet a = AlphabetOf(first);
  const Alphabet b = AlphabetOf(second);
  return a != Alphabet::None && b != Alphabet::None && a != b;
}

std::uint32_t Hash(std::uint32_t key) { return key * 0x9E3779B1u; }
std::uint64_t PairSlot(std::uint64_t key, int shift) { return (key * 0x9E3779B97F4A7C15ull) >> shift; }
std::uint64_t PairKey(char32_t first, char32_t second) { return std::uint64_t(first) << 21 | second; }

// A power of two, so that slots - 1 serves as a mask, and at least twice the count, so that a
// probe always meets an empty slot and ends. 100 entries get 256 slots, none get 16.
std::uint32_t SlotsFor(std::size_t count) {
  std::uint32_t slots = 16;
  while (slots < 2 * count)
    slots *= 2;
  return slots;
}

// Fold() of the characters below this, the alphabets of the pages, looked
// up at once: a reading folds every character it holds.
constexpr char32_t kFoldedAtOnce = 0x2200;

// Filled on the first call. Sixteen bits are enough only while Fold() keeps these characters below
// U+10000.
const std::array<std::uint16_t, kFoldedAtOnce>& FoldedAtOnce() {
  static const std::array<std::uint16_t, kFoldedAtOnce> folded = [] {
    std::array<std::uint16_t, kFoldedAtOnce> made{};
    for (char32_t c = 0; c < kFoldedAtOnce; ++c)
      made[c] = static_cast<std::uint16_t>(Fold(c));
    return made;
  }();
  return folded;
}

} // namespace

Alphabet AlphabetOf(char32_t c) {
  if (!detail::IsLetter(c))
    return MarkAlphabetOf(c);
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
  // Kana, ideographs and Hangul syllables end here, so mixing them with Latin letters is never
  // charged as alphabets meeting.
  return Alphabet::None;
}

FoldedPairs PairsOf(const std::u32string& text) { return PairsOf(text, nullptr); }

FoldedPairs PairsOf(const std::u32string& text, AloneCharacters* alone) {
  // The pairs counted in a hash table of the pairs themselves, kept per
  // thread, cleared after each use, and sized once by the text's length,
  // whose pairs fill at most half of it; then listed in the order they
  // first came. No more pairs are counted than half the slots its length
  // asks for. No pair that is counted is two zeros: a zero key is an empty
  // slot's.
  struct Slot {
    std::uint64_t key;
    std::uint64_t count;
  };
  constexpr std::size_t kMostSlots = 1 << 14;
  std::size_t slots = 64;
  while (slots < kMostSlots && slots < 2 * text.size())
    slots *= 2;
  const std::size_t most = slots / 2;
  thread_local const ZeroedBuffer<Slot> keptSlots(kMostSlots);
  thread_local const ZeroedBuffer<std::uint32_t> keptOrder(kMostSlots / 2);
  Slot* const table = keptSlots.data();
  std::uint32_t* const order = keptOrder.data(); // the slots taken, in the order their pairs came
  std::size_t taken = 0;
  // Cleared on every way out, an exception's too, for the next text.
  struct Clear {
    Slot* table;
    const std::uint32_t* order;
    const std::size_t& taken;
    ~Clear() {
      for (std::size_t i = 0; i < taken; ++i)
        table[order[i]] = {};
    }
  } clear{table, order, taken};
  const int shift = 64 - __builtin_ctzll(slots);
  const std::size_t mask = slots - 1;
  const std::uint16_t* const foldedAtOnce = FoldedAtOnce().data();
  char32_t beforePrevious = U'x';
  char32_t previous = U' ';
  for (const char32_t c : text) {
    const char32_t folded = c < kFoldedAtOnce ? char32_t(foldedAtOnce[c]) : Fold(c);
    // Two ASCII characters make no pair, nor a character alone; a run of
    // word boundaries is one.
    if ((folded | previous) < 0x80) {
      if (folded == U' ' && previous == U' ')
        continue;
      beforePrevious = previous;
      previous = folded;
      continue;
    }
    if (alone != nullptr && folded == U' ' && beforePrevious == U' ') {
      const auto at =
          std::find_if(alone->begin(), alone->end(), [&](const auto& seen) { return seen.first == previous; });
      if (at == alone->end())
        alone->emplace_back(previous, 1);
      else
        ++at->second;
    }
    if (taken < most) {
      const std::uint64_t key = std::uint64_t(previous) << 32 | folded;
      Slot* slot = table + static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
      // Most pairs of a text come again, at the first slot they hash to.
      if (__builtin_expect(slot->key != key, 0)) {
        while (slot->key != key && slot->key != 0)
          slot = table + ((static_cast<std::size_t>(slot - table) + 1) & mask);
        if (slot->key == 0) {
          order[taken++] = static_cast<std::uint32_t>(slot - table);
          slot->key = key;
        }
      }
      ++slot->count;
    } else if (alone == nullptr) {
      break; // nothing more is counted
    }
    beforePrevious = previous;
    previous = folded;
  }
  FoldedPairs pairs;
  pairs.reserve(taken);
  for (std::size_t i = 0; i < taken; ++i) {
    const Slot& held = table[order[i]];
    pairs.push_back({char32_t(held.key >> 32), char32_t(held.key), std::uint32_t(held.count)});
  }
  return pairs;
}

AsciiLetters AsciiLettersOf(const std::u32string& text) {
  std::array<std::uint32_t, kAsciiPairs> counts{};
  AsciiLetters letters;
  char32_t previous = U' ';
  for (const char32_t c : text) {
    const char32_t folded = Fold(c);
    if (folded >= 'a' && folded <= 'z' && previous < 0x80) {
      const std::size_t index = AsciiPairIndex(previous, folded);
      if (counts[index]++ == 0)
        letters.push_back({static_cast<std::uint16_t>(index), 0});
    }
    previous = folded;
  }
  for (AsciiPairCount& pair : letters)
    pair.count = counts[pair.index];
  return letters;
}

ScoringModel::ScoringModel(const LanguageModel& model)
    : model_(&model), pairs_(std::make_unique<MadeOnce<PairTable>>()) {
  // A character's index is kept in 16 bits by the pages' places.
  if (model.characterCount >= 0xFFFF)
    throw std::length_error("a language model of more characters than a place's index holds");
  const std::uint32_t characterSlots = SlotsFor(model.characterCount);
  characterMask_ = characterSlots - 1;
  characterSlots_.assign(characterSlots, 0);
  for (std::size_t i = 0; i < model.characterCount; ++i) {
    std::uint32_t slot = Hash(model.characters[i]) & characterMask_;
    while (characterSlots_[slot] != 0)
      slot = (slot + 1) & characterMask_;
    characterSlots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
  for (char32_t c = 0; c < 0x80; ++c) {
    const std::uint32_t index = IndexOf(c);
    asciiIndex_[c] = index == kNone ? kNoAscii : static_cast<std::uint16_t>(index);
  }
}

Alphabet ScoringModel::AsciiAlphabet(std::uint8_t byte) {
  static const std::array<Alphabet, 128> alphabets = [] {
    std::array<Alphabet, 128> made{};
    for (char32_t c = 0; c < 0x80; ++c)
      made[c] = AlphabetOf(c);
    return made;
  }();
  return alphabets[byte];
}

const ScoringModel::PairTable& ScoringModel::Pairs() const {
  return pairs_->Get([&] {
    const LanguageModel& model = *model_;
    PairTable made;
    const std::uint32_t pairSlots = SlotsFor(model.pairCount);
    made.shift = 64 - __builtin_ctz(pairSlots);
    made.mask = pairSlots - 1;
    if (model.pairCount >= 0xFFFF)
      throw std::length_error("a language model of more pairs than its table's places hold");
    made.places.assign(pairSlots, 0);
    for (std::size_t i = 0; i < model.pairCount; ++i) {
      std::uint64_t slot = PairSlot(model.pairs[i], made.shift);
      while (made.places[slot] != 0)
        slot = (slot + 1) & made.mask;
      made.places[slot] = static_cast<std::uint16_t>(i + 1);
    }
    return made;
  });
}

std::uint32_t ScoringModel::IndexOf(char32_t c) const {
  for (std::uint32_t slot = Hash(c) & characterMask_;; slot = (slot + 1) & characterMask_) {
    const std::uint32_t held = characterSlots_[slot];
    if (held == 0)
      return kNone;
    if (model_->characters[held - 1] == c)
      return held - 1;
  }
}

std::uint32_t ScoringModel::CharacterCost(char32_t c) const { return CharacterCostAt(IndexOf(c)); }

std::uint32_t ScoringModel::CharacterCostAt(std::uint32_t index) const {
  return index == kNone ? weights::kUnseenCharacter : model_->characterCosts[index];
}

std::uint32_t ScoringModel::ConditionalCost(char32_t first, char32_t second) const {
  return Conditional(
      IndexOf(first), IndexOf(second), PairKey(first, second), [&] { return AlphabetsMeet(first, second); },
      [&] { return GluedCost(AlphabetOf(first), second); });
}

std::uint32_t ScoringModel::ConditionalCostAt(const Placed& first, const Placed& second) const {
  return Conditional(
      first.index, second.index, PairKey(first.character, second.character),
      [&] {
        return first.alphabet != Alphabet::None && second.alphabet != Alphabet::None &&
               first.alphabet != second.alphabet;
      },
      [&] { return GluedCost(first.alphabet, second.character); });
}

std::uint32_t ScoringModel::AloneCostAt(const Placed& c) const {
  if (c.index == kNone || c.character < 0x80)
    return 0;
  const Placed boundary = AsciiPlace(' ');
  const std::uint32_t pairs = ConditionalCostAt(boundary, c) + ConditionalCostAt(c, boundary);
  const std::uint32_t alone = model_->aloneCosts[c.index];
  return alone > pairs ? alone - pairs : 0;
}

std::uint32_t ScoringModel::AloneCost(char32_t c) const {
  return AloneCostAt({IndexOf(c), AlphabetOf(c), c});
}

std::uint32_t ScoringModel::GluedCost(Alphabet first, char32_t second) const {
  return first != Alphabet::None && IsOpeningPunctuation(second) ? std::uint32_t(model_->openingAfterLetterCost) : 0u;
}

template <typename Meet, typename Glued>
std::uint32_t ScoringModel::Conditional(std::uint32_t firstIndex, std::uint32_t secondIndex, std::uint64_t key,
                                        const Meet& alphabetsMeet, const Glued& gluedCost) const {
  // Where the model holds no pair to say how the two meet, an opening
  // quotation mark glued to a letter costs what the language's text says.
  if (secondIndex == kNone)
    return weights::kUnseenCharacter + gluedCost();
  const std::uint32_t secondCost = model_->characterCosts[secondIndex];
  // A model that holds no pairs (characters alone carry it) has nothing
  // more to say of neighbours.
  if (firstIndex == kNone || model_->pairCount == 0)
    return secondCost + (alphabetsMeet() ? weights::kAlphabetsMeet : 0) + gluedCost();
  const PairTable& pairs = Pairs();
  for (std::uint64_t slot = PairSlot(key, pairs.shift);; slot = (slot + 1) & pairs.mask) {
    const std::uint32_t place = pairs.places[slot];
    if (place == 0)
      return secondCost + (alphabetsMeet() ? weights::kAlphabetsMeet : weights::kUnseenPair) + gluedCost();
    if (model_->pairs[place - 1] == key) {
      const std::uint32_t pairCost = model_->pairCosts[place - 1];
      const std::uint32_t firstCost = model_->characterCosts[firstIndex];
      return pairCost > firstCost ? pairCost - firstCost : 0;
    }
  }
}

std::uint64_t ScoringModel::CostOf(const FoldedPairs& pairs) const {
  std::uint64_t cost = 0;
  for (const FoldedPair& pair : pairs)
    cost += std::uint64_t(ConditionalCost(pair.first, pair.second)) * pair.count;
  return cost;
}

const ScoringModel& ScoringModelOf(const LanguageModel& model) {
  static std::vector<MadeOnce<ScoringModel>> scoring(LanguageModelCount());
  // The place is worked out from the address, so the model must be an element of the
  // LanguageModels() array, not a copy of one.
  return scoring[static_cast<std::size_t>(&model - LanguageModels())].Get([&] { return ScoringModel(model); });
}

std::uint64_t ContextCostIn(const ScoringModel& scoring, const AsciiLetters& context) {
  std::uint64_t cost = 0;
  for (const AsciiPairCount& pair : context)
    cost += std::uint64_t(scoring.AsciiPairCost(pair.index)) * pair.count;
  return cost;
}

LanguageFit BestFit(const std::vector<const LanguageModel*>& models, const FoldedPairs& pairs,
                    const AsciiLetters& context, std::uint64_t caseShifts, const AloneCharacters& alone) {
  LanguageFit fit;
  for (const LanguageModel* model : models) {
    const ScoringModel& scoring = ScoringModelOf(*model);
    const std::uint64_t around = ContextCostIn(scoring, context);
    std::uint64_t cost = scoring.CostOf(pairs) + caseShifts * model->caseShiftCost;
    for (const auto& [c, count] : alone)
      cost += std::uint64_t(scoring.AloneCost(c)) * count;
    if (fit.model == nullptr || cost + around < fit.cost + fit.contextCost)
      fit = {model, cost, around};
  }
  return fit;
}

} // namespace Tarsel::Core::decision
