// A page that composes is scored from its text; where nothing composed, from
// the sample's byte pairs through its table, as the other pages are. Both
// ways must come to the same score, or the answers would change with them.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "decision/CandidateReadings.h"
#include "decision/LanguageScore.h"

using namespace Tarsel::Core::decision;

namespace {

const CandidateReading& ReadingAs(const std::vector<CandidateReading>& readings, const std::string& name) {
  for (const CandidateReading& reading : readings)
    if (name == reading.row->name)
      return reading;
  throw std::logic_error("no reading of " + name);
}

} // namespace

// Vietnamese words of small letters from 0x80 alone, so that no ASCII
// letter, shift of case or lone letter takes part: the score is that of the
// text's pairs and its characters alone between boundaries (the mark after
// a space), whichever way it is made.
TEST(ComposingPageScore, IsThatOfItsTextWhetherOrNotAnythingComposed) {
  const struct {
    const char* page;
    std::string words; // small letters, a space between words
    std::string mark;  // the acute accent
    std::string letter; // "â", which composes with it
  } pages[] = {
      {"WINDOWS-1258", "\xF0\xE2 \xF5\xFD \xE3\xEA \xF4\xE0 \xE1\xE8 \xE9\xED \xF3\xFA \xF0\xF5\n", "\xEC", "\xE2"},
      {"TCVN5712-1", "\xAE\xA9 \xAC\xAD \xA8\xAA \xAB\xB5 \xB8\xCC \xD0\xDD \xE3\xF3 \xAE\xAC\n", "\xB3", "\xA9"},
  };
  for (const auto& page : pages) {
    const std::string& words = page.words;
    const struct {
      const char* what;
      std::string sample;
    } cases[] = {
        {"a mark after a space, which composes with nothing", words + words + " " + page.mark + " " + words},
        {"a mark after a letter, which composes with it", words + page.letter + page.mark + " " + words},
        {"a mark at the start", page.mark + words + words},
        // TCVN5712-1 reads 0x01 as "Ú": no ASCII, whatever the byte.
        {"a byte below 0x80 that may read as a letter", words + " \x01" + words + page.mark + " " + words},
    };
    int scored = 0;
    for (const auto& c : cases) {
      const InputScan scan = SampleOf(c.sample);
      const std::vector<CandidateReading> readings = ReadCandidates(scan, scan.sample, false, nullptr);
      const CandidateReading& reading = ReadingAs(readings, page.page);
      if (!reading.Viable())
        continue;
      ++scored;
      ASSERT_TRUE(reading.composes) << page.page << ", " << c.what;
      AloneCharacters alone;
      const FoldedPairs pairs = PairsOf(reading.text, &alone);
      std::uint64_t units = 0;
      for (const FoldedPair& pair : pairs)
        units += pair.count;
      const LanguageFit fit = BestFit(ModelsOf(*reading.row), pairs, AsciiLetters{}, 0, alone);
      EXPECT_EQ(reading.cost, fit.cost) << page.page << ", " << c.what;
      EXPECT_EQ(reading.units, units) << page.page << ", " << c.what;
      EXPECT_EQ(reading.language, fit.model) << page.page << ", " << c.what;
    }
    // WINDOWS-1258 reads 0x01 as a control; every other sample is text.
    EXPECT_EQ(scored, std::string(page.page) == "TCVN5712-1" ? 4 : 3) << page.page;
  }
}
