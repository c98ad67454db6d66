#pragma once

#include <cstdint>
#include <string>

namespace Tarsel::Core::detail {

// What the statistics of a sample say about Unicode without a mark.
struct UnicodeVerdict {
  std::string charset; // "UTF-16LE", ...; empty when none fits
  std::string reason;  // the evidence, or why both byte orders lost
  bool ambiguous = false; // both byte orders read as text, equally well
};

// Whether `sample` reads as UTF-32 or UTF-16 text without a mark: every
// unit a character that text holds (no controls, no unpaired surrogates,
// no noncharacters), in one byte order better than in the other. `cut`:
// the sample may end inside a character. Never decided by a single zero
// byte: text in a single-byte charset whose byte pairs read as characters
// loses, for its units are ASCII pairs.
// Without `zeroBytes` the sample need hold no zero byte (CJK text without
// ASCII has none): for when no other charset reads it.
UnicodeVerdict UnmarkedUnicode(const std::string& sample, bool cut, bool zeroBytes = true);

// Whether `sample` is UTF-8 holding at least one multi-byte sequence, a
// sequence cut at its end allowed when `cut`.
bool IsMultiByteUtf8(const std::string& sample, bool cut);

} // namespace Tarsel::Core::detail
