#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LanguageModel.h"
#include "MadeOnce.h"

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

// The characters from U+0080 of folded text that stand alone between two
// boundaries, and how often: where a word of one letter is told apart.
// PairsOf() finds them as it counts the pairs.
using AloneCharacters = std::vector<std::pair<char32_t, std::uint32_t>>;
FoldedPairs PairsOf(const std::u32string& text, AloneCharacters* alone);

// The alphabets, told apart where they meet inside a word: a letter of one
// next to a letter of another is what a page read as another page gives.
// Ideographs, kana and Hangul mix with Latin letters in real words, and
// with each other: they are no alphabet here.
enum class Alphabet : std::uint8_t { None, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Thai };
Alphabet AlphabetOf(char32_t c);

// A language model made ready for lookups: its characters in a hash
// table, made once per process and model at first use, and its pairs in
// another, made at the first pair it costs: most models of a short input's
// pages cost its characters alone.
class ScoringModel {
public:
  explicit ScoringModel(const LanguageModel& model);

  const LanguageModel& Model() const { return *model_; }
  // Among all characters of the language's text; kUnseenCharacter for one
  // it never writes.
  std::uint32_t CharacterCost(char32_t c) const;
  // `second` after `first`.
  std::uint32_t ConditionalCost(char32_t first, char32_t second) const;
  // Of every pair, summed. Lower is likelier.
  std::uint64_t CostOf(const FoldedPairs& pairs) const;

  // A character's place among the model's, kNone for one it never writes:
  // looked up once for a reading that repeats its characters (a
  // single-byte table's), then costed by place.
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::uint32_t IndexOf(char32_t c) const;
  std::uint32_t CharacterCostAt(std::uint32_t index) const;
  struct Placed {
    std::uint32_t index; // IndexOf() the character
    Alphabet alphabet;   // AlphabetOf() it
    char32_t character;  // itself, folded
  };
  // ConditionalCost() of characters looked up already.
  std::uint32_t ConditionalCostAt(const Placed& first, const Placed& second) const;
  // What a character standing alone between two boundaries costs beyond
  // its pairs with them: the model's aloneCosts where they say more.
  std::uint32_t AloneCostAt(const Placed& c) const;
  std::uint32_t AloneCost(char32_t c) const;
  // An ASCII byte's character, unfolded, placed and costed: what every
  // single-byte page reads alike.
  Placed AsciiPlace(std::uint8_t byte) const {
    return {asciiIndex_[byte & 0x7F] == kNoAscii ? kNone : asciiIndex_[byte & 0x7F], AsciiAlphabet(byte & 0x7F),
            char32_t(byte & 0x7F)};
  }
  // An ASCII letter after an ASCII letter or a boundary, by AsciiPairIndex().
  std::uint32_t AsciiPairCost(std::size_t index) const { return model_->asciiPairCosts[index]; }

private:
  // By the characters themselves, each slot the place of a pair in the
  // model's list, which holds it: made without looking a character up, and
  // small, for a short input's readings make the tables of many models.
  struct PairTable {
    std::vector<std::uint16_t> places; // + 1, by hash; 0 empty
    int shift = 0;
    std::uint64_t mask = 0;
  };
  const PairTable& Pairs() const;
  template <typename Meet, typename Glued>
  std::uint32_t Conditional(std::uint32_t firstIndex, std::uint32_t secondIndex, std::uint64_t key,
                            const Meet& alphabetsMeet, const Glued& gluedCost) const;
  // What `second` costs beyond its cost right after a character of
  // `first`: the model's openingAfterLetterCost for an opening quotation
  // mark glued to a letter, else 0. Told from the character, for few are.
  std::uint32_t GluedCost(Alphabet first, char32_t second) const;

  const LanguageModel* model_;
  std::vector<std::uint32_t> characterSlots_; // index + 1 of a character, by hash; 0 empty
  std::uint32_t characterMask_ = 0;
  static Alphabet AsciiAlphabet(std::uint8_t byte);
  static constexpr std::uint16_t kNoAscii = 0xFFFF;
  // Small, for a table of every model is made before any of them.
  std::array<std::uint16_t, 128> asciiIndex_{};
  std::unique_ptr<MadeOnce<PairTable>> pairs_;
};

const ScoringModel& ScoringModelOf(const LanguageModel& model);

// ASCII letters that follow ASCII, by the letter or boundary before them
// and the letter (AsciiPairIndex), each with how often: the words around
// the characters that readings tell apart, the same in every reading.
constexpr std::size_t kAsciiBoundary = 26;
constexpr std::size_t kAsciiPairs = 27 * 26;
// A small ASCII letter's pair with the folded ASCII character before it
// (a letter, or the boundary that any other folds to).
constexpr std::size_t AsciiPairIndex(char32_t before, char32_t letter) {
  return (before >= 'a' && before <= 'z' ? before - 'a' : kAsciiBoundary) * 26 + (letter - 'a');
}
struct AsciiPairCount {
  std::uint16_t index;
  std::uint32_t count;
};
using AsciiLetters = std::vector<AsciiPairCount>;
// Those of all of a text's letters.
AsciiLetters AsciiLettersOf(const std::u32string& text);
// What they cost in one model.
std::uint64_t ContextCostIn(const ScoringModel& scoring, const AsciiLetters& context);

// The cheapest of `models` for `pairs`, the characters `alone` between
// boundaries and the ASCII letters around them, with both costs, each of
// `caseShifts` (a capital after a small letter) paying the model's
// caseShiftCost; null for none.
struct LanguageFit {
  const LanguageModel* model = nullptr;
  std::uint64_t cost = UINT64_MAX;    // of the pairs
  std::uint64_t contextCost = 0;      // of the letters around
};
LanguageFit BestFit(const std::vector<const LanguageModel*>& models, const FoldedPairs& pairs,
                    const AsciiLetters& context, std::uint64_t caseShifts = 0, const AloneCharacters& alone = {});

} // namespace Tarsel::Core::decision
