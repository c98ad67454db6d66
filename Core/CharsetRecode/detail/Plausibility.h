#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarsel::Core::detail {

// How likely a reading of a sample is as text.
struct Plausibility {
  bool possible = true;     // holds nothing that text never holds
  std::string flaw;         // what made it impossible ("a control character, U+0096")
  std::uint64_t penalty = 0; // unlikely things, the fewer the likelier
};

// Only whether `text` holds anything that text never holds.
Plausibility CheckPossible(const std::u32string& text);

// Judges the characters from U+0080 in `text` by what surrounds them:
// control characters and private use are impossible; symbols between
// letters, letters of two scripts in one word, a capital after a small
// letter and runs of accented Latin letters are unlikely. With `scored`,
// only the positions it marks count towards the penalty: where the readings
// being compared differ.
Plausibility JudgeReading(const std::u32string& text, const std::vector<bool>* scored = nullptr);

} // namespace Tarsel::Core::detail
