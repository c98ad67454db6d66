// The letters beyond ASCII and beyond basic Cyrillic that each language of
// the single-byte pages writes.

#include "Alphabets.h"

#include "UnicodeProperties.h"


#include <algorithm>
#include <array>
#include <cstddef>

namespace Tarsel::Core::detail {

namespace {

// Small letters only; capitals are folded to them.
const std::vector<std::u32string>& Alphabets() {
  static const std::vector<std::u32string> alphabets = {
      U"àâæçéèêëîïôœùûüÿ",      // French
      U"äöüßéà",                // German
      U"áéíñóúü",               // Spanish
      U"áâãàçéêíóôõú",          // Portuguese
      U"àèéìíîòóùú",            // Italian
      U"àçèéíïòóúü",            // Catalan
      U"æøåéóäö",               // Danish, Norwegian
      U"åäöé",                  // Swedish, Finnish
      U"áðéíóúýþæö",            // Icelandic
      U"áðíóúýæø",              // Faroese
      U"éëïóèü",                // Dutch, Afrikaans
      U"çë",                    // Albanian
      U"çğıöşüâîû",             // Turkish
      U"ąćęłńóśźż",             // Polish
      U"áčďéěíňóřšťúůýž",       // Czech
      U"áäčďéíĺľňóôŕšťúýž",     // Slovak
      U"áéíóöőúüű",             // Hungarian
      U"ăâîșțşţ",               // Romanian, in both spellings
      U"čćđšž",                 // Croatian, Slovenian, Bosnian
      U"ąčęėįšųūž",             // Lithuanian
      U"āčēģīķļņšūž",           // Latvian
      U"äöõüšž",                // Estonian
      U"ċġħżàèìòù",             // Maltese
      U"ĉĝĥĵŝŭ",                // Esperanto
      U"ёъыэ",                  // Russian
      U"ґєії",                  // Ukrainian
      U"ёўіыэ",                 // Belarusian
      U"ъ",                     // Bulgarian
      U"ђјљњћџ",                // Serbian
      U"ѓѕјљњќџ",               // Macedonian
  };
  return alphabets;
}

// Accented Latin letters and Cyrillic beyond а-я: the letters that tell
// languages apart.
bool TellsLanguages(char32_t c) {
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c <= 0x45F && !(c >= 0x410 && c <= 0x44F));
}

// The letters that TellsLanguages picks, each in a slot of its own:
// U+00C0-U+024F, then U+0400-U+045F.
constexpr std::size_t kLatinLetters = 0x250 - 0xC0;
constexpr std::size_t kTellingLetters = kLatinLetters + (0x460 - 0x400);

// kTellingLetters for a letter outside them (a capital may lower-case to one).
std::size_t SlotOf(char32_t c) {
  if (c >= 0xC0 && c < 0x250)
    return c - 0xC0;
  if (c >= 0x400 && c < 0x460)
    return kLatinLetters + (c - 0x400);
  return kTellingLetters;
}

char32_t LetterOf(std::size_t slot) {
  return slot < kLatinLetters ? static_cast<char32_t>(0xC0 + slot) : static_cast<char32_t>(0x400 + slot - kLatinLetters);
}

} // namespace

std::uint64_t LettersOutsideOneAlphabet(const std::u32string& text, const std::vector<bool>* scored) {
  // Small letter: occurrences, in all of the text and where it is scored;
  // counted in place, as this runs over every reading of every candidate.
  std::array<std::uint64_t, kTellingLetters> letters{};
  std::array<std::uint64_t, kTellingLetters> scoredLetters{};
  bool any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!TellsLanguages(text[i]) || !IsLetter(text[i]))
      continue;
    const std::size_t slot = SlotOf(ToLower(text[i]));
    if (slot == kTellingLetters)
      continue;
    any = true;
    ++letters[slot];
    if (scored == nullptr || (*scored)[i])
      ++scoredLetters[slot];
  }
  if (!any)
    return 0;
  const std::u32string* best = nullptr;
  std::uint64_t bestCovered = 0;
  for (const std::u32string& alphabet : Alphabets()) {
    std::uint64_t covered = 0;
    for (const char32_t letter : alphabet)
      if (const std::size_t slot = SlotOf(letter); slot != kTellingLetters)
        covered += letters[slot];
    if (best == nullptr || covered > bestCovered) {
      best = &alphabet;
      bestCovered = covered;
    }
  }
  std::uint64_t outside = 0;
  for (std::size_t slot = 0; slot < kTellingLetters; ++slot)
    if (scoredLetters[slot] != 0 && best->find(LetterOf(slot)) == std::u32string::npos)
      outside += scoredLetters[slot];
  return outside;
}

} // namespace Tarsel::Core::detail
