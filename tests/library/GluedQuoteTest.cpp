// An opening quotation mark glued to a letter costs what the language's text
// says such a mark costs there: a DOS page's letters that a Windows page
// reads as low quotes ("vérifiez" as "v‚rifiez", "päivää" as "p„iv„„") make
// the Windows reading lag further. (A language whose closing quotes are
// Unicode's opening ones, as German's "„so“" is, glues them often, and
// the Windows reading may fall back on it: the lead grows by a few bits.)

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

// Each rival: a page that reads some of its letters as opening quotation marks.
using Case = RivalCase;

class GluedQuote : public testing::TestWithParam<Case> {};

TEST_P(GluedQuote, TheReadingThatGluesQuotesToWordsLags) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  const CandidateVerdict& verdict = weighed.verdict;
  ASSERT_NE(verdict.best, nullptr);
  EXPECT_STREQ(verdict.best->row->name, expected.charset);
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  EXPECT_GE(LeadOver(weighed, *rival), expected.leastLead);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GluedQuote,
    testing::Values(
        // IBM850's é is WINDOWS-1252's low single quote.
        Case{"FrenchInADosPage", "Vérifiez les réglages et sélectionnez l'élément.\n", "IBM850", "WINDOWS-1252", 73},
        // IBM850's ä is the low double quote.
        Case{"FinnishInADosPage", "Hyvää päivää kaikille.\n", "IBM850", "WINDOWS-1252", 57},
        // And å is †, ö is ”: the low quote is what tells them apart.
        Case{"SwedishInADosPage", "Där är målet för året.\n", "IBM850", "WINDOWS-1252", 61}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
