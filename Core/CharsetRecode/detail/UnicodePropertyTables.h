#pragma once

#include <cstddef>
#include <cstdint>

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

// The alphabets that the single-byte pages hold (Latin, Greek, Cyrillic,
// Hebrew, Arabic, Thai, ...) lie below kFlat: each code point's flags and
// lower case at once, as the decision asks of every character of every
// reading. Made from the runs and mappings when the library is compiled:
// made at run time, they cost each process that decides a charset seven
// pages of memory and a quarter of a million instructions.
inline constexpr char32_t kFlat = 0x2200;
struct FlatTables {
  unsigned char flags[kFlat];
  std::uint16_t lower[kFlat];
};
extern const FlatTables kFlatTables;

// One pass along the runs and the mappings, both in order.
constexpr FlatTables MakeFlatTables(const ClassRun* runs, std::size_t runCount, const CaseMapping* mappings,
                                    std::size_t mappingCount) {
  FlatTables made{};
  std::size_t run = 0;
  std::size_t mapping = 0;
  for (char32_t c = 0; c < kFlat; ++c) {
    while (run + 1 < runCount && runs[run + 1].first <= c)
      ++run;
    made.flags[c] = runCount != 0 && runs[run].first <= c ? runs[run].flags : 0;
    while (mapping < mappingCount && mappings[mapping].from < c)
      ++mapping;
    made.lower[c] =
        static_cast<std::uint16_t>(mapping < mappingCount && mappings[mapping].from == c ? mappings[mapping].to : c);
  }
  return made;
}

} // namespace Tarsel::Core::detail
