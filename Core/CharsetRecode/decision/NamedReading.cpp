// A named charset's reading of an input, scored alone.

#include "NamedReading.h"

#include <algorithm>
#include <array>
#include <vector>

#include "CandidateReadings.h"
#include "CandidateVerdict.h"
#include "CharsetReading.h"
#include "CharsetRegistry.h"
#include "DecisionWeights.h"
#include "InputScan.h"
#include "LanguageScore.h"
#include "MadeOnce.h"
#include "SingleByteTables.h"
#include "TextCharacters.h"

namespace Tarsel::Core::decision {

namespace {

// How far another reading must lead the named one, in bits a character
// of the named reading, to call the name wrong: half the lead that makes a
// run of lines another page's, for a name is no guess but it may still be
// a user's slip, and a short text holds little evidence either way.
constexpr double kLeadBitsPerNamedCharacter = weights::kRunLeadBitsPerCharacter / 2.0;

// What `c` costs among the characters of the language's text, looked up
// in the model's own list: no lookup table is made for a model that the
// reading does not go on to be scored in.
const std::uint8_t* FindCost(const LanguageModel& model, char32_t c) {
  const char32_t* const end = model.characters + model.characterCount;
  const char32_t* const found = std::lower_bound(model.characters, end, c);
  return found != end && *found == c ? &model.characterCosts[found - model.characters] : nullptr;
}

std::uint32_t CharacterCostIn(const LanguageModel& model, char32_t c) {
  const std::uint8_t* const cost = FindCost(model, c);
  return cost != nullptr ? *cost : weights::kUnseenCharacter;
}

// What a character of the language's own text costs on average where the
// readings are scored (beside a character from U+0080), in bits: the
// model's pairs, each the cost of its second character after its first,
// weighted by how often it occurs. Made once per model.
double TypicalBitsPerCharacter(const LanguageModel& model) {
  // The probability each cost stands for, 2^-(cost / 8), by multiplying:
  // the tool links no maths library for it.
  static const std::array<double, 256> kShareOfCost = [] {
    constexpr double kEighthBit = 0.91700404320467123174; // 2^-(1/8)
    std::array<double, 256> shares{};
    double share = 1;
    for (double& each : shares) {
      each = share;
      share *= kEighthBit;
    }
    return shares;
  }();
  static std::vector<MadeOnce<double>> typical(LanguageModelCount());
  return typical[static_cast<std::size_t>(&model - LanguageModels())].Get([&] {
    double weight = 0;
    double cost = 0;
    for (std::size_t i = 0; i < model.pairCount; ++i) {
      const std::uint8_t* const firstCost = FindCost(model, static_cast<char32_t>(model.pairs[i] >> 21));
      if (firstCost == nullptr)
        continue;
      const std::uint32_t first = *firstCost;
      const double share = kShareOfCost[model.pairCosts[i]];
      weight += share;
      cost += share * (model.pairCosts[i] > first ? model.pairCosts[i] - first : 0);
    }
    return weight == 0 ? 0.0 : cost / weight / weights::kCostUnitsPerBit;
  });
}

// The languages of `row` that the characters of `pairs` alone fit best, as
// many as the weighing scores a single-byte reading in by pairs.
std::vector<const LanguageModel*> LikeliestLanguages(const CharsetRow& row, const FoldedPairs& pairs) {
  const std::vector<const LanguageModel*>& models = ModelsOf(row);
  if (models.size() <= weights::kLanguagesScoredByPairs)
    return models;
  // Each character once, with how often it comes second in a pair.
  std::vector<std::pair<char32_t, std::uint64_t>> characters;
  characters.reserve(pairs.size());
  for (const FoldedPair& pair : pairs)
    characters.emplace_back(pair.second, pair.count);
  std::sort(characters.begin(), characters.end());
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (distinct != 0 && characters[distinct - 1].first == characters[i].first)
      characters[distinct - 1].second += characters[i].second;
    else
      characters[distinct++] = characters[i];
  }
  characters.resize(distinct);
  std::vector<std::pair<std::uint64_t, const LanguageModel*>> ranked;
  for (const LanguageModel* model : models) {
    std::uint64_t cost = 0;
    for (const auto& [character, count] : characters)
      cost += std::uint64_t(CharacterCostIn(*model, character)) * count;
    ranked.emplace_back(cost, model);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const LanguageModel*> likeliest;
  for (std::size_t i = 0; i < ranked.size() && i < weights::kLanguagesScoredByPairs; ++i)
    likeliest.push_back(ranked[i].second);
  return likeliest;
}

// `sample` as a single-byte charset reads it, from its table, with no
// converter to open; false where a byte has no character in it. A page that
// composes a letter with its tone mark is read by iconv, as the weighing
// reads it.
bool ReadThroughTable(const CharsetRow& row, const std::string& sample, bool cut, std::u32string& text) {
  text.clear();
  text.reserve(sample.size());
  for (const char c : sample) {
    const auto byte = static_cast<std::uint8_t>(c);
    const char32_t read = byte < 0x80 ? char32_t(byte) : row.table[byte];
    if (read == kNoCharacter)
      return false;
    if (read >= 0x300 && read <= 0x36F) {
      CharsetReading composed = ReadAs(row.name, sample, cut);
      text = std::move(composed.text);
      return composed.known && composed.valid;
    }
    text += read;
  }
  return true;
}

// `sample` read as `row` and scored in the best-fitting of its languages:
// no language when it does not read every byte, or has no model, or no
// character to score.
CandidateReading Scored(const CharsetRow& row, const std::string& sample, bool cut, std::u32string* kept) {
  CandidateReading reading;
  reading.row = &row;
  if (ModelsOf(row).empty())
    return reading;
  std::u32string text;
  if (row.kind == CharsetKind::SingleByte && row.table != nullptr) {
    if (!ReadThroughTable(row, sample, cut, text))
      return reading;
  } else {
    CharsetReading read = ReadAs(row.name, sample, cut);
    if (!read.known || !read.valid)
      return reading;
    text = std::move(read.text);
  }
  AloneCharacters alone;
  reading.pairs = PairsOf(text, &alone);
  for (const FoldedPair& pair : reading.pairs)
    reading.units += pair.count;
  if (reading.units == 0)
    return reading;
  const LanguageFit fit =
      BestFit(LikeliestLanguages(row, reading.pairs), reading.pairs, AsciiLetters{}, 0, alone);
  reading.language = fit.model;
  reading.cost = fit.cost;
  if (kept != nullptr)
    *kept = std::move(text);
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
  // Scored over as much as the weighing scores.
  named.sample = scan.sample.substr(0, weights::kScoredBytes);
  named.cut = scan.sampleCut || scan.sample.size() > named.sample.size();
  const CandidateReading reading = Scored(*row, named.sample, named.cut, &named.text);
  if (reading.language == nullptr)
    return named;
  // It reads the language's text when it clears the weighing's floor and
  // costs no more than that text does, and the lead another page's run
  // needs over it besides.
  named.scored = true;
  // Zero bytes are the wide Unicode forms' (few enough not to be binary
  // data); controls from bytes beyond ASCII a page's that reads them as
  // punctuation. A stray ASCII control is the same in every reading.
  named.controls = std::any_of(named.text.begin(), named.text.end(),
                               [](char32_t c) { return c == 0 || (c >= 0x80 && !IsTextCharacter(c)); });
  named.plausible = !named.controls && Plausible(reading) &&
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
