#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarsel::Core::decision {

// The writing systems that the legacy charsets serve.
enum class Script : std::uint8_t { Latin, Cyrillic, Greek, Hebrew, Arabic, Thai, Japanese, Chinese, Korean };
// The scripts written in syllables and ideographs, a character of which
// carries more than a letter does.
constexpr bool IsSyllabic(Script script) {
  return script == Script::Japanese || script == Script::Chinese || script == Script::Korean;
}

// How a language's text runs, learnt from real text (the tables are written
// by scripts/make-language-models). Text is folded before it is counted or
// scored: an ASCII letter becomes its small form, any other ASCII byte a
// word boundary (U+0020, runs of them one), a character from U+0080 its
// small form when it has a single one, else itself, so that punctuation
// such as a geresh or a middle dot is learnt like a letter; s and t with a
// cedilla are the same letters as with a comma below (TextFolding.h).
// A cost is -log2 of a probability, times 8, rounded, at most 255.
struct LanguageModel {
  const char* tag;  // BCP 47: "pt", "sr-Cyrl", "zh-Hant"
  const char* name; // in English: "Portuguese"
  Script script;
  // Folded characters, the boundary among them, by code point, with the
  // cost of each among all characters of the text.
  const char32_t* characters;
  const std::uint8_t* characterCosts;
  std::size_t characterCount;
  // Pairs of neighbours of which one is from U+0080, as first << 21 |
  // second, ascending, with the cost of each among all pairs of the text.
  const std::uint64_t* pairs;
  const std::uint8_t* pairCosts;
  std::size_t pairCount;
  // A capital right after a small letter, among neighbouring letters with a
  // case of which one or both are from U+0080, as the text was written:
  // what no one writes inside a word, and what the fold hides ("ВаГиДе"
  // reads as "вагиде", "numÈrique" as "numèrique"). Zero for a script
  // without case.
  std::uint8_t caseShiftCost;
  // An opening quotation mark right after a letter (TextFolding.h), beyond
  // what the mark costs: how much less often the language's text glues one
  // to a letter than it puts any character after one. Paid where the model
  // holds no such pair.
  std::uint8_t openingAfterLetterCost;
  // By character, as `characters`: what it costs standing alone between
  // two boundaries, after a boundary (a word of one letter, or a mark
  // between spaces); 0 for ASCII. Paid where it is more than the pairs make
  // it: a bigram prices "ú" as Irish and Slovak words begin and end with it,
  // and neither writes it alone.
  const std::uint8_t* aloneCosts;
  // ASCII letters after an ASCII letter (27 rows of 26: after "a" to "z",
  // then after a boundary): what each costs among the letters that follow.
  // The words around the characters that readings tell apart say which
  // language a line is in, where the letters alone say little.
  const std::uint8_t* asciiPairCosts;
};

// Every language, in a fixed order.
const LanguageModel* LanguageModels();
std::size_t LanguageModelCount();

} // namespace Tarsel::Core::decision
