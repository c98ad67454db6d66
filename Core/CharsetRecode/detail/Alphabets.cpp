// The letters beyond ASCII and beyond basic Cyrillic that each language of
// the single-byte pages writes.

#include "Alphabets.h"

#include "UnicodeProperties.h"


#include <algorithm>
#include <map>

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

} // namespace

std::uint64_t LettersOutsideOneAlphabet(const std::u32string& text, const std::vector<bool>* scored) {
  std::map<char32_t, std::uint64_t> letters; // small letter: occurrences
  std::map<char32_t, std::uint64_t> scoredLetters;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!TellsLanguages(text[i]) || !IsLetter(text[i]))
      continue;
    const auto small = ToLower(text[i]);
    ++letters[small];
    if (scored == nullptr || (*scored)[i])
      ++scoredLetters[small];
  }
  if (letters.empty())
    return 0;
  const std::u32string* best = nullptr;
  std::uint64_t bestCovered = 0;
  for (const std::u32string& alphabet : Alphabets()) {
    std::uint64_t covered = 0;
    for (const auto& [letter, count] : letters)
      if (alphabet.find(letter) != std::u32string::npos)
        covered += count;
    if (best == nullptr || covered > bestCovered) {
      best = &alphabet;
      bestCovered = covered;
    }
  }
  std::uint64_t outside = 0;
  for (const auto& [letter, count] : scoredLetters)
    if (best->find(letter) == std::u32string::npos)
      outside += count;
  return outside;
}

} // namespace Tarsel::Core::detail
