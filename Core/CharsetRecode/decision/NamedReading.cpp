// A named charset's reading of an input, scored alone.

#include "NamedReading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CandidateReadings.h"
#include "CandidateVerdict.h"
#include "CharsetReading.h"
#include "CharsetRegistry.h"
#include "DecisionWeights.h"
#include "InputScan.h"
#include "LanguageScore.h"
#include "MadeOnce.h"
#include "TextCharacters.h"

namespace Tarsel::Core::decision {

namespace {

// How far another reading must lead the named one, in bits a character
// of the named reading, to call the name wrong: half the lead that makes a
// run of lines another page's, for a name is no guess but it may still be
// a user's slip, and a short text holds little evidence either way.
constexpr double kLeadBitsPerNamedCharacter = weights::kRunLeadBitsPerCharacter / 2.0;

// What a character of the language's own text costs on average where the
// readings are scored (beside a character from U+0080), in bits: the
// models' pairs weighted by how often they occur. Made once per model.
double TypicalBitsPerCharacter(const LanguageModel& model) {
  static std::vector<MadeOnce<double>> typical(LanguageModelCount());
  return typical[static_cast<std::size_t>(&model - LanguageModels())].Get([&] {
    const ScoringModel& scoring = ScoringModelOf(model);
    double weight = 0;
    double cost = 0;
    for (std::size_t i = 0; i < model.pairCount; ++i) {
      const double share = std::exp2(-double(model.pairCosts[i]) / weights::kCostUnitsPerBit);
      const auto first = static_cast<char32_t>(model.pairs[i] >> 21);
      const auto second = static_cast<char32_t>(model.pairs[i] & 0x1FFFFF);
      weight += share;
      cost += share * scoring.ConditionalCost(first, second);
    }
    return weight == 0 ? 0.0 : cost / weight / weights::kCostUnitsPerBit;
  });
}

} // namespace

namespace {

// `sample` read as `row` through iconv and scored in the best-fitting of
// its languages: null language when it does not read every byte, or has
// no model, or no character to score.
CandidateReading Scored(const CharsetRow& row, const std::string& sample, bool cut, std::u32string* text) {
  CandidateReading reading;
  reading.row = &row;
  if (ModelsOf(row).empty())
    return reading;
  CharsetReading read = ReadAs(row.name, sample, cut);
  if (!read.known || !read.valid)
    return reading;
  reading.pairs = PairsOf(read.text);
  for (const FoldedPair& pair : reading.pairs)
    reading.units += pair.count;
  if (reading.units == 0)
    return reading;
  const LanguageFit fit = BestFit(ModelsOf(row), reading.pairs, AsciiLetters{});
  reading.language = fit.model;
  reading.cost = fit.cost;
  if (text != nullptr)
    *text = std::move(read.text);
  return reading;
}

} // namespace

NamedReading ReadAsNamed(DataInputFile& input, const std::string& charset, std::uint64_t sampleSize) {
  NamedReading named;
  const CharsetRow* row = FindCharset(charset);
  if (row == nullptr)
    return named;
  const InputScan scan = ScanInput(input, sampleSize, false);
  if (scan.nonAscii == 0)
    return named;
  // Scored over as much as the weighing scores, read as the weighing reads
  // a charset without a table: through iconv.
  named.sample = scan.sample.substr(0, weights::kScoredBytes);
  named.cut = scan.sampleCut || scan.sample.size() > named.sample.size();
  std::vector<CandidateReading> alone{Scored(*row, named.sample, named.cut, &named.text)};
  const CandidateReading& reading = alone.front();
  if (reading.language == nullptr)
    return named;
  // Weighed alone, it is the answer when it clears the floor; and it reads
  // the language's text when it costs no more than that text does, and the
  // lead another page's run needs over it besides.
  const CandidateVerdict verdict = Weigh(alone, scan, nullptr);
  named.scored = true;
  // Zero bytes are the wide Unicode forms' (few enough not to be binary
  // data); controls from bytes beyond ASCII a page's that reads them as
  // punctuation. A stray ASCII control is the same in every reading.
  named.controls = std::any_of(named.text.begin(), named.text.end(),
                               [](char32_t c) { return c == 0 || (c >= 0x80 && !IsTextCharacter(c)); });
  named.plausible = !named.controls && verdict.chosen != nullptr &&
                    BitsPerCharacter(reading) <=
                        TypicalBitsPerCharacter(*reading.language) + weights::kRunLeadBitsPerCharacter;
  named.bitsPerCharacter = BitsPerCharacter(reading);
  named.language = reading.language;
  named.units = reading.units;
  named.cost = reading.cost;
  return named;
}

bool ReadsTheSame(const NamedReading& named, const std::string& charset) {
  const CharsetReading other = ReadAs(charset, named.sample, named.cut);
  return other.valid && other.text == named.text;
}

bool LeadsFar(const NamedReading& named, const std::string& charset) {
  const CharsetRow* row = FindCharset(charset);
  if (row == nullptr)
    return false;
  const CandidateReading other = Scored(*row, named.sample, named.cut, nullptr);
  if (other.language == nullptr || other.cost >= named.cost)
    return false;
  const double lead = double(named.cost - other.cost) / weights::kCostUnitsPerBit;
  return lead >= weights::kRunLeadBits && lead >= kLeadBitsPerNamedCharacter * double(named.units);
}

} // namespace Tarsel::Core::decision
