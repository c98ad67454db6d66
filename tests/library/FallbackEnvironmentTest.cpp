/*
 * Runs the language fallback once for each row of a table of locale variables and compares the
 * charset name it gives. The arguments of the call stay the same throughout, so only the
 * environment can account for a different answer.
 */
#include <CharsetRecode/CharsetEncoding.h>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using testing_support::ScopedEnvironment;

namespace {

struct Environment {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* answer;
};

} // namespace

TEST(FallbackEnvironment, AnswersForTheUsersFirstLanguage) {
  // The rows also fix the precedence: sr_RS@latin in LC_ALL gives CP1250 although LANG names
  // ru_RU, which would give CP1251, and zh-Hant in LANGUAGE counts although LANG is C.
  const Environment cases[] = {
      {"ru_RU:en_US", nullptr, nullptr, nullptr, "CP1251"},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "MS_KANJI"},
      {nullptr, nullptr, nullptr, "ja_XX.UTF-8", ""}, // no fallback from an unknown region
      {nullptr, nullptr, nullptr, "ja.UTF-8", "MS_KANJI"},
      {nullptr, nullptr, nullptr, "C.UTF-8", ""},
      {"zh-Hant", nullptr, nullptr, "C", "BIG-5"},
      {nullptr, "sr_RS@latin", nullptr, "ru_RU", "CP1250"},
      {nullptr, nullptr, "uz_UZ@cyrillic", nullptr, "CP1251"},
      {"hi_IN", nullptr, nullptr, nullptr, ""},
      {"caf\xc3\xa9:ru", nullptr, nullptr, nullptr, ""}, // the first cannot be had as ASCII
      {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const Environment& c : cases) {
    // All four variables are handled in every round, null ones included, so that a value from the
    // machine cannot decide a row.
    const ScopedEnvironment language("LANGUAGE", c.language);
    const ScopedEnvironment lcAll("LC_ALL", c.lcAll);
    const ScopedEnvironment lcMessages("LC_MESSAGES", c.lcMessages);
    const ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(Tarsel::Core::CharsetEncoding::DetectCharsetEncodingImpl(Tarsel::ioPath("x"), "UTF-8"), c.answer)
        << "LANGUAGE=" << (c.language ? c.language : "") << " LC_ALL=" << (c.lcAll ? c.lcAll : "")
        << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "") << " LANG=" << (c.lang ? c.lang : "");
  }
}
