// A page of another script that reads a Latin text's few accents as
// symbols, or as that script's marks, pays for the text's ASCII words in its
// language's model, as every reading does: "for å holde" read as
// WINDOWS-1255's "for † holde" was Hebrew with free Norwegian words, and ran
// the right reading close.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "ReadingOf.h"
#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"
#include "decision/DecisionWeights.h"

using namespace Tarsel::Core::decision;
using testing_support::IconvFromUtf8;

namespace {

// Each rival: a page of another script that reads the accents as no letter of it.
using Case = RivalCase;

class SymbolReading : public testing::TestWithParam<Case> {};

TEST_P(SymbolReading, LagsTheLatinReadingByItsWords) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  const CandidateVerdict& verdict = weighed.verdict;
  ASSERT_NE(verdict.best, nullptr);
  EXPECT_EQ(verdict.best->language->script, Script::Latin) << verdict.best->row->name;
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  ASSERT_NE(rival->language, nullptr);
  EXPECT_NE(rival->language->script, Script::Latin);
  // The ASCII words cost its language more than the right reading's.
  EXPECT_GT(rival->contextCost, 0u);
  EXPECT_GE(LeadOver(weighed, *rival), 24.0);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, SymbolReading,
    testing::Values(
        // 0x86 is "å" in IBM850 and a dagger in WINDOWS-1255.
        Case{"norwegian_a_as_a_dagger", "Dra viktige faner hit for å holde dem i orden.", "IBM850", "WINDOWS-1255"},
        // 0x8F is "è" in MACINTOSH and a box-drawing cross in KOI8-R.
        Case{"italian_e_as_box_drawing", "Questa opzione è disponibile solo se avete selezionato il tipo.",
             "MACINTOSH", "KOI8-R"},
        // 0xC9 is "…" in MACINTOSH and a Hebrew point, no letter, in WINDOWS-1255.
        Case{"ellipsis_as_a_hebrew_point", "Esportatu pasahitzak…\nEzabatu pasahitz guztiak…", "MACINTOSH",
             "WINDOWS-1255"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The Greek letters that a Western DOS page writes as symbols pay nothing
// there; a Greek page's "α" standing among ASCII words is a lone letter.
TEST(SymbolReading, AGreekPagesAlphaAmongAsciiWordsIsALoneLetter) {
  const WeighedText weighed = WeighText(IconvFromUtf8("ISO-8859-10", "Kveikja á VPN\nKveikja á proxy").value());
  ASSERT_NE(weighed.verdict.best, nullptr);
  EXPECT_EQ(weighed.verdict.best->language->script, Script::Latin) << weighed.verdict.best->row->name;
  const CandidateReading* greek = Reading(weighed.readings, "WINDOWS-1253");
  ASSERT_NE(greek, nullptr);
  ASSERT_TRUE(greek->Viable()) << greek->lostBecause;
  EXPECT_GE(LeadOver(weighed, *greek), double(weights::kAlphabetsMeet) / weights::kCostUnitsPerBit);
}

} // namespace
