/*
 * Looks a character up by direct index in kFlatTables below kFlat, and by binary search of the
 * sorted runs or mappings from there on.
 */
#include "UnicodeProperties.h"

#include <algorithm>
#include <cstdint>

#include "UnicodePropertyTables.h"

namespace Tarsel::Core::detail {

namespace {

unsigned char SearchedFlagsOf(char32_t c) {
  const ClassRun* const end = kClassRuns + kClassRunCount;
  // Finds the first run that begins past `c`, so the one before it covers `c`; a `c` ahead of
  // every run has no flags.
  const ClassRun* const after =
      std::upper_bound(kClassRuns, end, c, [](char32_t code, const ClassRun& run) { return code < run.first; });
  return after == kClassRuns ? 0 : (after - 1)->flags;
}

char32_t SearchedLowerOf(char32_t c) {
  const CaseMapping* const end = kLowerCase + kLowerCaseCount;
  const CaseMapping* const found =
      std::lower_bound(kLowerCase, end, c, [](const CaseMapping& mapping, char32_t code) { return mapping.from < code; });
  // The search may stop at a later mapping, so without an exact match `c` is its own lower case.
  return found != end && found->from == c ? found->to : c;
}

// 0x21FF is the last index the array holds; 0x2200 is searched.
unsigned char FlagsOf(char32_t c) { return c < kFlat ? kFlatTables.flags[c] : SearchedFlagsOf(c); }

} // namespace

bool IsLetter(char32_t c) { return (FlagsOf(c) & kLetter) != 0; }
bool IsUpper(char32_t c) { return (FlagsOf(c) & kUpper) != 0; }
bool IsLower(char32_t c) { return (FlagsOf(c) & kLower) != 0; }
bool IsDigit(char32_t c) { return (FlagsOf(c) & kDigit) != 0; }
char32_t ToLower(char32_t c) { return c < kFlat ? kFlatTables.lower[c] : SearchedLowerOf(c); }

} // namespace Tarsel::Core::detail
