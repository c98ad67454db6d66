// A character standing alone between two boundaries costs what the
// language's text says such a word costs, where that is more than its pairs
// with the boundaries make it: Italian writes "è" alone thousands of times,
// Czech and Slovak never "č", though their words begin and end with it; and
// a page that reads a DOS page's bullet "·" as Irish "ú" no longer reads a
// word for it.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "ReadingOf.h"
#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"
#include "decision/DecisionWeights.h"
#include "decision/LanguageScore.h"

using namespace Tarsel::Core::decision;
using testing_support::IconvFromUtf8;

namespace {

const LanguageModel& Model(const std::string& tag) {
  for (std::size_t i = 0; i < LanguageModelCount(); ++i)
    if (tag == LanguageModels()[i].tag)
      return LanguageModels()[i];
  throw std::invalid_argument("no model of " + tag);
}

TEST(AloneWord, CostsWhatTheLanguageSaysBeyondItsPairs) {
  // A word the language writes: its pairs price it already.
  EXPECT_EQ(ScoringModelOf(Model("it")).AloneCost(U'è'), 0u);
  EXPECT_EQ(ScoringModelOf(Model("nb")).AloneCost(U'å'), 0u);
  // Letters that begin and end words, and are never one.
  EXPECT_GE(ScoringModelOf(Model("cs")).AloneCost(U'č'), 6 * weights::kCostUnitsPerBit);
  EXPECT_GE(ScoringModelOf(Model("ga")).AloneCost(U'ú'), 4 * weights::kCostUnitsPerBit);
  // ASCII reads alike in every page, and a character the model lacks costs
  // what an unseen one does already.
  EXPECT_EQ(ScoringModelOf(Model("it")).AloneCost(U'a'), 0u);
  EXPECT_EQ(ScoringModelOf(Model("it")).AloneCost(U'ж'), 0u);
}

TEST(AloneWord, TextReadingsPayItAsTableReadingsDo) {
  // The same reading through its table and through its text.
  const std::string bytes = IconvFromUtf8("WINDOWS-1250", "Il metodo ANOVA č l'acronimo di analisi.").value();
  const WeighedText weighed = WeighText(bytes);
  const CandidateReading* table = Reading(weighed.readings, "WINDOWS-1250");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->language, nullptr);
  std::u32string text;
  for (const char c : bytes)
    text.push_back(static_cast<unsigned char>(c) < 0x80 ? char32_t(c) : table->row->table[static_cast<unsigned char>(c)]);
  AloneCharacters alone;
  const FoldedPairs pairs = PairsOf(text, &alone);
  const LanguageFit fit = BestFit({table->language}, pairs, AsciiLetters{}, 0, alone);
  EXPECT_EQ(fit.cost, table->cost);
}

// Each rival: a page that reads the lone character as a letter never written alone.
using Case = RivalCase;

class AloneWordReading : public testing::TestWithParam<Case> {};

TEST_P(AloneWordReading, LagsTheRightReading) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  ASSERT_NE(weighed.verdict.best, nullptr);
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  EXPECT_FALSE(SameText(*rival, *weighed.verdict.best, SampleOf(IconvFromUtf8(expected.charset, expected.text).value())))
      << "the rival leads";
  EXPECT_GE(LeadOver(weighed, *rival), expected.leastLead);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, AloneWordReading,
    testing::Values(
        // 0xE8 is "è" in WINDOWS-1252 and "č" in WINDOWS-1250.
        Case{"italian_e_as_czech_c", "Il metodo ANOVA è l'acronimo di analisi della varianza.", "WINDOWS-1252",
             "WINDOWS-1250", 8.0},
        // 0xFA is a middle dot in IBM850 and "ú" in WINDOWS-1252, whose
        // reading led by 12.6 bits as Irish, its pairs pricing "ú" as a word.
        Case{"bullets_as_irish_u", "· Termina tra tre giorni\n· Oggi\n· Termina oggi\n", "IBM850", "WINDOWS-1252",
             2.0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
