// Case is evidence: a reading that puts a capital right after a small letter,
// both beyond ASCII or one of them an ASCII letter, pays what the language's
// text says such a shift costs; a text in capitals pays nothing for them.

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
  const char* best;  // the likeliest reading: the charset, or its superset
  const char* rival; // a page whose reading shifts case where the text does not
  double leastLead;  // how far the right reading leads it, in bits
};

// A failure names the case, not the bytes of its pointers.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CaseEvidence : public testing::TestWithParam<Case> {};

TEST_P(CaseEvidence, TheReadingThatShiftsCaseLags) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  const CandidateVerdict& verdict = weighed.verdict;
  ASSERT_NE(verdict.best, nullptr);
  EXPECT_STREQ(verdict.best->row->name, expected.best);
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  EXPECT_GE(LeadOver(weighed, *rival), expected.leastLead);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseEvidence,
    testing::Values(
        // Lead bytes of kanji are capitals of the Mac's Cyrillic page, their
        // trail bytes small letters: "ПгЦмНч...", which folded reads like
        // Bulgarian and led CP932 by over a hundred bits.
        Case{"KanjiAreNoCyrillicCapitals",
             "上野桜浅川柳日光雪南峰岩大川泉鷹鷺鯉鮭金銀財宝美麗顔若恋願酒飲夜城域定期便宅配寿司岩峰雪嶺南川城跡先代"
             "当主\n",
             "SHIFT_JIS", "CP932", "MAC-CYRILLIC", 100},
        // KOI8-R's small letters are WINDOWS-1251's capitals: "вАШ иВАН".
        Case{"KoiSmallLettersAreWindowsCapitals", "Ваш Иван\n", "KOI8-R", "KOI8-R", "WINDOWS-1251", 40},
        // A Mac page reads WINDOWS-1252's é as È: a capital right after a
        // small ASCII letter, "numÈro", which no French word writes.
        Case{"CapitalAfterSmallAsciiLetter", "Le numéro de série est gravé.\n", "WINDOWS-1252", "WINDOWS-1252",
             "MACINTOSH", 40},
        // The Mac's É is ƒ in WINDOWS-1252: a small letter right before an
        // ASCII capital, "L'ƒTƒ".
        Case{"SmallLetterBeforeAsciiCapital", "L'ÉTÉ À PARIS\n", "MACINTOSH", "MACINTOSH", "WINDOWS-1252", 30},
        // Capitals after capitals shift nothing: French in capitals is French.
        Case{"CapitalsAfterCapitalsShiftNothing", "LE CAFÉ ÉTAIT FERMÉ À MIDI, MAIS L'ÉCOLE ÉTAIT OUVERTE.\n",
             "WINDOWS-1252", "WINDOWS-1252", "IBM850", 24}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
