// The library's own letter, case and digit tables against glibc's C.UTF-8
// locale that they were written from, for every code point.

#include <locale.h>
#include <wctype.h>

#include <gtest/gtest.h>

#include "detail/UnicodeProperties.h"

namespace {

using namespace Tarsel::Core::detail;

TEST(UnicodeProperties, AreTheCUtf8LocalesForEveryCodePoint) {
  // The locale is an object passed to each call below, so the locale of the process stays as it
  // is.
  const locale_t classes = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  if (classes == locale_t(nullptr))
    GTEST_SKIP() << "this machine has no C.UTF-8 locale to hold the tables to";
  unsigned differences = 0;
  // Covers the whole range up to U+10FFFF, surrogates included, but gives up after 10 differences
  // so that a broken table does not flood the output.
  for (char32_t c = 0; c < 0x110000 && differences < 10; ++c) {
    const auto wide = static_cast<wint_t>(c);
    // The C functions return any nonzero value for yes, so each result is turned into a bool
    // before it is compared.
    const bool same = IsLetter(c) == (::iswalpha_l(wide, classes) != 0) &&
                      IsUpper(c) == (::iswupper_l(wide, classes) != 0) &&
                      IsLower(c) == (::iswlower_l(wide, classes) != 0) &&
                      IsDigit(c) == (::iswdigit_l(wide, classes) != 0) &&
                      ToLower(c) == static_cast<char32_t>(::towlower_l(wide, classes));
    if (!same) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " differs from the locale";
    }
  }
  ::freelocale(classes);
}

// Fixed expectations that need no locale, so they are also checked on a machine where the
// comparison above is skipped.
TEST(UnicodeProperties, KnowTheLettersTheDecisionWeighs) {
  struct Case {
    char32_t c;
    bool letter, upper, lower;
    char32_t lowered;
  };
  // Among the edge cases, ß is lower case and maps to itself, İ lowers to a plain i, and 一 is a
  // letter without case. What has no lower case form comes back unchanged, up to the last code
  // point.
  const Case cases[] = {
      {U'A', true, true, false, U'a'},       {U'ß', true, false, true, U'ß'},
      {U'Ж', true, true, false, U'ж'},       {U'Σ', true, true, false, U'σ'},
      {U'İ', true, true, false, U'i'},       {U'ş', true, false, true, U'ş'},
      {U'一', true, false, false, U'一'},     {U'€', false, false, false, U'€'},
      {U'\u00A0', false, false, false, 0xA0}, {0x10FFFF, false, false, false, 0x10FFFF},
  };
  for (const Case& expected : cases) {
    // Shown as a decimal number in a failure: 65 for the letter A.
    SCOPED_TRACE(static_cast<unsigned>(expected.c));
    EXPECT_EQ(IsLetter(expected.c), expected.letter);
    EXPECT_EQ(IsUpper(expected.c), expected.upper);
    EXPECT_EQ(IsLower(expected.c), expected.lower);
    EXPECT_EQ(ToLower(expected.c), expected.lowered);
  }
  EXPECT_TRUE(IsDigit(U'7'));
  EXPECT_FALSE(IsDigit(U'٧')); // as the locale has it: ASCII digits only
}

} // namespace
