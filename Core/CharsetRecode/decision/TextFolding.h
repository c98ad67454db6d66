#pragma once

#include "../detail/UnicodeProperties.h"

namespace Tarsel::Core::decision {

// A character as the language models count it: an ASCII letter in its
// small form, any other ASCII character a word boundary (a space), a
// character from U+0080 in its small form where it has one, else itself;
// Romanian's s and t with a cedilla are the same letters as with a comma
// below, to a reader and to the models.
inline char32_t Fold(char32_t c) {
  if (c < 0x80) {
    if (c >= 'A' && c <= 'Z')
      return c + ('a' - 'A');
    return c >= 'a' && c <= 'z' ? c : U' ';
  }
  // Ideographs, kana, Hangul and Yi have no cases.
  if ((c >= 0x3000 && c < 0xA640) || (c >= 0xAC00 && c < 0xFB00))
    return c;
  const char32_t small = detail::IsUpper(c) ? detail::ToLower(c) : c;
  return small == 0x15F ? 0x219 : small == 0x163 ? 0x21B : small;
}

// The punctuation from U+0080 that opens a quotation, as the pages write it:
// what text puts after a space, and a page read as another glues to a
// letter (IBM850's "vérifiez" is "v‚rifiez" in WINDOWS-1252). The models
// learn how often their language glues one to a letter all the same.
inline constexpr char32_t kOpeningPunctuation[] = {0xAB, 0x2018, 0x201A, 0x201C, 0x201E, 0x2039};

inline bool IsOpeningPunctuation(char32_t c) {
  // Most characters are none of them: one compare tells.
  if (c < 0xAB || c > 0x2039)
    return false;
  for (const char32_t opening : kOpeningPunctuation)
    if (c == opening)
      return true;
  return false;
}

} // namespace Tarsel::Core::decision
