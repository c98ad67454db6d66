// How plausible a reading is as text, by the characters around its non-ASCII
// ones: what tells same-script code pages apart where their readings differ.

#include "Plausibility.h"

#include "Alphabets.h"
#include "UnicodeProperties.h"


#include <cstdio>
#include <vector>

namespace Tarsel::Core::detail {

namespace {

enum class Script { None, Latin, Greek, Cyrillic, Other };

struct Character {
  bool letter = false;
  bool upper = false;
  bool lower = false;
  Script script = Script::None;
};

Script ScriptOf(char32_t c) {
  if (c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF))
    return Script::Latin;
  if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x1F00 && c <= 0x1FFF))
    return Script::Greek;
  if (c >= 0x400 && c <= 0x52F)
    return Script::Cyrillic;
  return Script::Other;
}

Character ClassifyByTables(char32_t c) {
  Character character;
  character.letter = c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : IsLetter(c);
  if (character.letter) {
    character.upper = IsUpper(c);
    character.lower = IsLower(c);
    character.script = ScriptOf(c);
  }
  return character;
}

// Every reading is classified character by character, several times over:
// the code points the single-byte pages give, from a table made once.
constexpr char32_t kTabled = 0x2200;

Character Classify(char32_t c) {
  static const std::vector<Character> table = [] {
    std::vector<Character> made(kTabled);
    for (char32_t code = 0; code < kTabled; ++code)
      made[code] = ClassifyByTables(code);
    return made;
  }();
  return c < kTabled ? table[c] : ClassifyByTables(c);
}

// Symbols and punctuation that text holds anywhere but between letters.
bool IsCommonSign(char32_t c) {
  switch (c) {
  case 0xA0: case 0xA3: case 0xA5: case 0xA7: case 0xA9: case 0xAB: case 0xAE: case 0xB0: case 0xB1:
  case 0xB2: case 0xB3: case 0xB7: case 0xB9: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
  case 0xA1: case 0xA2: case 0xD7: case 0xF7: case 0x2013: case 0x2014: case 0x2018: case 0x2019:
  case 0x201A: case 0x201C: case 0x201D: case 0x201E: case 0x2020: case 0x2021: case 0x2022:
  case 0x2026: case 0x2030: case 0x2032: case 0x2033: case 0x2039: case 0x203A: case 0x20AC:
  case 0x2116: case 0x2122: case 0x2010: case 0x2011: case 0x2012: case 0x2015: case 0x00AD:
    return true;
  default:
    return false;
  }
}

// Quotes, dashes and the marks that open a Spanish sentence: they touch words.
bool IsPunctuation(char32_t c) {
  return c == 0xAB || c == 0xBB || c == 0xA1 || c == 0xBF || c == 0xA0 || c == 0xAD || (c >= 0x2010 && c <= 0x201E) ||
         c == 0x2026 || c == 0x2039 || c == 0x203A || c == 0xB7;
}

// Signs that stand between letters in real words: an apostrophe, Catalan's
// middle dot, a hyphen.
bool JoinsLetters(char32_t c) { return c == 0x2019 || c == 0xB7 || c == 0x2010 || c == 0x2011 || c == 0xAD; }

bool IsImpossible(char32_t c) {
  return (c >= 0x80 && c < 0xA0) || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c & 0xFFFE) == 0xFFFE || c > 0x10FFFF;
}

std::string Described(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if ((c >= 0x80 && c < 0xA0))
    return std::string("a control character, ") + code;
  if (c >= 0xE000 && c <= 0xF8FF)
    return std::string("a private-use character, ") + code;
  return std::string("a noncharacter, ") + code;
}

} // namespace

Plausibility CheckPossible(const std::u32string& text) {
  Plausibility judged;
  for (const char32_t c : text)
    if (c >= 0x80 && IsImpossible(c)) {
      judged.possible = false;
      judged.flaw = Described(c);
      break;
    }
  return judged;
}

Plausibility JudgeReading(const std::u32string& text, const std::vector<bool>* scored) {
  Plausibility judged;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c < 0x80)
      continue;
    if (IsImpossible(c)) {
      judged.possible = false;
      judged.flaw = Described(c);
      return judged;
    }
    if (scored != nullptr && !(*scored)[i])
      continue;
    const Character here = Classify(c);
    const Character before = i > 0 ? Classify(text[i - 1]) : Character();
    const Character after = i + 1 < text.size() ? Classify(text[i + 1]) : Character();
    if (here.letter) {
      if (before.letter && before.script != here.script)
        judged.penalty += 2;
      if (after.letter && after.script != here.script)
        judged.penalty += 2;
      if (here.upper && before.letter && before.lower)
        judged.penalty += 1;
      // Inside a word of capitals: rare in text, and all a page of the
      // other case order gives (KOI8-R read as WINDOWS-1251).
      if (here.upper && before.letter && before.upper && after.letter && after.upper)
        judged.penalty += 1;
      // The middle of three accented Latin letters: Cyrillic or Greek text
      // read in a Latin page.
      const auto accented = [](const Character& character, char32_t code) {
        return character.letter && character.script == Script::Latin && code >= 0x80;
      };
      if (accented(here, c) && i > 0 && i + 1 < text.size() && accented(before, text[i - 1]) &&
          accented(after, text[i + 1]))
        judged.penalty += 1;
      continue;
    }
    const bool betweenLetters = before.letter && after.letter;
    if (IsCommonSign(c)) {
      if (betweenLetters && !JoinsLetters(c))
        judged.penalty += 3;
      else if ((before.letter || after.letter) && !IsPunctuation(c))
        judged.penalty += 1; // "£ód¼": currency, fractions and marks stand apart from words
    } else if (!IsDigit(c)) {
      judged.penalty += betweenLetters ? 4 : (before.letter || after.letter) ? 3 : 1;
    }
  }
  // Over all letters: those the readings share weigh the same in each.
  judged.penalty += 2 * LettersOutsideOneAlphabet(text, nullptr);
  return judged;
}

} // namespace Tarsel::Core::detail
