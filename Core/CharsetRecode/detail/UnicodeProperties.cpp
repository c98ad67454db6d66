#include "UnicodeProperties.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "UnicodePropertyTables.h"

namespace Tarsel::Core::detail {

namespace {

unsigned char SearchedFlagsOf(char32_t c) {
  const ClassRun* const end = kClassRuns + kClassRunCount;
  const ClassRun* const after =
      std::upper_bound(kClassRuns, end, c, [](char32_t code, const ClassRun& run) { return code < run.first; });
  return after == kClassRuns ? 0 : (after - 1)->flags;
}

char32_t SearchedLowerOf(char32_t c) {
  const CaseMapping* const end = kLowerCase + kLowerCaseCount;
  const CaseMapping* const found =
      std::lower_bound(kLowerCase, end, c, [](const CaseMapping& mapping, char32_t code) { return mapping.from < code; });
  return found != end && found->from == c ? found->to : c;
}

// The alphabets that the single-byte pages hold (Latin, Greek, Cyrillic,
// Hebrew, Arabic, Thai, ...) lie below this: looked up at once, as the
// decision asks of every character of every reading; the rest by search.
constexpr char32_t kFlat = 0x2200;

struct FlatTables {
  std::array<unsigned char, kFlat> flags;
  std::array<std::uint16_t, kFlat> lower;
};

// Made in one pass along the runs and the mappings, both in order: a
// search for each code point cost every process that decides a charset
// more than the decision of a short file.
const FlatTables& Flat() {
  static const FlatTables tables = [] {
    FlatTables made{};
    std::size_t run = 0;
    std::size_t mapping = 0;
    for (char32_t c = 0; c < kFlat; ++c) {
      while (run + 1 < kClassRunCount && kClassRuns[run + 1].first <= c)
        ++run;
      made.flags[c] = kClassRunCount != 0 && kClassRuns[run].first <= c ? kClassRuns[run].flags : 0;
      while (mapping < kLowerCaseCount && kLowerCase[mapping].from < c)
        ++mapping;
      made.lower[c] = static_cast<std::uint16_t>(
          mapping < kLowerCaseCount && kLowerCase[mapping].from == c ? kLowerCase[mapping].to : c);
    }
    return made;
  }();
  return tables;
}

unsigned char FlagsOf(char32_t c) { return c < kFlat ? Flat().flags[c] : SearchedFlagsOf(c); }

} // namespace

bool IsLetter(char32_t c) { return (FlagsOf(c) & kLetter) != 0; }
bool IsUpper(char32_t c) { return (FlagsOf(c) & kUpper) != 0; }
bool IsLower(char32_t c) { return (FlagsOf(c) & kLower) != 0; }
bool IsDigit(char32_t c) { return (FlagsOf(c) & kDigit) != 0; }
char32_t ToLower(char32_t c) { return c < kFlat ? Flat().lower[c] : SearchedLowerOf(c); }

} // namespace Tarsel::Core::detail
