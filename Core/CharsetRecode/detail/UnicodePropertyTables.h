#pragma once

#include <cstddef>

namespace Tarsel::Core::detail {

// The tables behind UnicodeProperties, written by scripts/make-unicode-tables.

// From `first` on, up to the next run's first code point, every code point
// has `flags`: kLetter, kUpper, kLower and kDigit, or'ed.
struct ClassRun {
  char32_t first;
  unsigned char flags;
};
inline constexpr unsigned char kLetter = 1, kUpper = 2, kLower = 4, kDigit = 8;
extern const ClassRun kClassRuns[];
extern const std::size_t kClassRunCount;

// Each code point whose lower case is another one, in order.
struct CaseMapping {
  char32_t from;
  char32_t to;
};
extern const CaseMapping kLowerCase[];
extern const std::size_t kLowerCaseCount;

} // namespace Tarsel::Core::detail
