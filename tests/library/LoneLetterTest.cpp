// A lone letter of another alphabet among ASCII words, or against a digit,
// costs what two alphabets meeting in a word cost: a page that reads a Latin
// text's lone accent or degree sign as another alphabet's one-letter word
// lags the right reading, where without that cost it would lead or tie.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "ReadingOf.h"
#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"
#include "decision/DecisionWeights.h"

using namespace Tarsel::Core::decision;
using testing_support::IconvFromUtf8;

namespace {

struct Case {
  const char* name;
  const char* text; // UTF-8, written in `charset`
  const char* charset;
  const char* best;  // the likeliest reading, or null: any page that reads the text alike
  const char* rival; // a page that reads the lone character as another alphabet's letter
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LoneLetter : public testing::TestWithParam<Case> {};

TEST_P(LoneLetter, TheReadingAsAnotherAlphabetLags) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  const CandidateVerdict& verdict = weighed.verdict;
  ASSERT_NE(verdict.best, nullptr);
  if (expected.best != nullptr) {
    EXPECT_STREQ(verdict.best->row->name, expected.best);
  }
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  // Far enough behind for the margin that short texts ask.
  EXPECT_GE(rival->Total(), verdict.best->Total() + 8 * weights::kCostUnitsPerBit);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, LoneLetter,
    testing::Values(
        // "é" is a Thai tone mark in CP874.
        Case{"portuguese_e_between_words", "Isto é, sem duvida, o melhor modo de fazer o trabalho.",
             "WINDOWS-1252", "WINDOWS-1252", "CP874"},
        // The degree sign is "А" in ISO-8859-5; digits end a word.
        Case{"degree_sign_after_digits", "Set the oven to 45° and wait for the bread to rise again.",
             "ISO-8859-1", nullptr, "ISO-8859-5"},
        // "à" is Hebrew in WINDOWS-1255.
        Case{"french_a_between_words", "Il est parti à la gare pour le train de minuit.", "WINDOWS-1252",
             "WINDOWS-1252", "WINDOWS-1255"},
        // MACINTOSH's quotes around an empty name are "т у" in KOI8-R: two
        // lone letters, not each the other's word.
        Case{"quotes_around_a_name", "Toegang tot de eigenschap ‘ ’ op het document is geweigerd.", "MACINTOSH",
             nullptr, "KOI8-R"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
