// Bytes that two pages read alike do not tell the pages apart. The Windows
// pages of every script hold the same dashes, quotation marks and ellipsis
// at 0x85 and 0x91 to 0x97; English whose only other bytes from 0x80 are a
// few accented letters was read as Thai (CP874), whose model prices those
// quotes, and the Latin words they enclose, cheaper than English's does.
// The readings are told apart where they differ: é is a letter in
// WINDOWS-1252 and a tone mark in CP874.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "ReadingOf.h"
#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"

using namespace Tarsel::Core::decision;
using testing_support::IconvFromUtf8;

namespace {

// Each rival: a page that reads its quotes alike and its letters as another script.
using Case = RivalCase;

class SharedQuotes : public testing::TestWithParam<Case> {};

TEST_P(SharedQuotes, DecideWhereTheReadingsDiffer) {
  const Case& expected = GetParam();
  const WeighedText weighed = WeighText(IconvFromUtf8(expected.charset, expected.text).value());
  const CandidateReading* rival = Reading(weighed.readings, expected.rival);
  ASSERT_NE(rival, nullptr);
  ASSERT_TRUE(rival->Viable()) << rival->lostBecause;
  const CandidateVerdict& verdict = weighed.verdict;
  ASSERT_NE(verdict.best, nullptr);
  EXPECT_STREQ(verdict.best->row->name, expected.charset) << verdict.reason;
  ASSERT_NE(verdict.chosen, nullptr) << verdict.reason;
  EXPECT_STREQ(verdict.chosen->row->name, expected.charset);
}

constexpr char kEnglish[] =
    "“to-utf8” writes each file as UTF-8; “detect” names its charset. A file that “reads as no "
    "language” is left as it was, with the reason: “cannot tell”, and what to type next.\n"
    "The decision’s page says why: ‘the margin’ and ‘the floor’ are measured — not chosen — on "
    "text it has never seen… “Choose a template” is one sentence; a café’s menu is another.\n"
    "“--from” names the charset; “--force” converts as named. “It’s refused,” the summary says, "
    "“and the folder job goes on.” The résumé of a run is the table.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedQuotes,
    testing::Values(Case{"EnglishWithCurlyQuotes", kEnglish, "WINDOWS-1252", "CP874"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
