// The candidates' readings of a sample, and their scores.

#include "CandidateReadings.h"

#include <algorithm>
#include <cstdio>

#include "CharsetReading.h"
#include "DecisionWeights.h"
#include "MadeOnce.h"
#include "SevenBitDesignations.h"
#include "SingleByteTables.h"
#include "TextCharacters.h"
#include "TextFolding.h"

namespace Tarsel::Core::decision {

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Byte pairs of the sample that touch a byte from 0x80, with ASCII bytes
// folded already: what every single-byte reading is scored from.
struct BytePair {
  std::uint8_t first;
  std::uint8_t second;
  std::uint32_t count;
};
struct BytePairs {
  std::vector<BytePair> pairs;
  std::array<std::uint32_t, 256> highCounts{};
  std::vector<std::uint8_t> highPresent; // the bytes from 0x80 that it holds, in order
  AsciiLetters context{};
  bool adjacentHighBytes = false;
};

BytePairs PairBytes(const std::string& sample) {
  BytePairs bytes;
  // Counted in place, in a table kept per thread; only the entries touched
  // are cleared again.
  thread_local std::vector<std::uint32_t> keptCounts(1 << 16, 0);
  std::vector<std::uint32_t>& counts = keptCounts;
  std::vector<std::uint16_t> touched;
  // Cleared on every way out, an exception's too, for the next sample.
  struct Clear {
    std::vector<std::uint32_t>& counts;
    const std::vector<std::uint16_t>& touched;
    ~Clear() {
      for (const std::uint16_t key : touched)
        counts[key] = 0;
    }
  } clear{counts, touched};
  std::uint8_t previous = ' ';
  for (const char c : sample) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80)
      byte = static_cast<std::uint8_t>(Fold(byte));
    if (byte == ' ' && previous == ' ')
      continue;
    if (byte >= 'a' && byte <= 'z' && previous < 0x80)
      ++bytes.context[byte - 'a'];
    if (byte >= 0x80 || previous >= 0x80) {
      const auto key = static_cast<std::uint16_t>(previous << 8 | byte);
      if (counts[key]++ == 0)
        touched.push_back(key);
      bytes.adjacentHighBytes = bytes.adjacentHighBytes || (byte >= 0x80 && previous >= 0x80);
    }
    if (byte >= 0x80)
      ++bytes.highCounts[byte];
    previous = byte;
  }
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (bytes.highCounts[byte] != 0)
      bytes.highPresent.push_back(static_cast<std::uint8_t>(byte));
  std::sort(touched.begin(), touched.end());
  bytes.pairs.reserve(touched.size());
  for (const std::uint16_t key : touched)
    bytes.pairs.push_back({std::uint8_t(key >> 8), std::uint8_t(key & 0xFF), counts[key]});
  return bytes;
}

// A single-byte charset's bytes as the models count them, and which it
// reads as no text; made once per process and charset.
struct ByteReadings {
  std::array<char32_t, 256> folded{};
  std::array<bool, 256> noText{};
  std::array<bool, 256> small{};
  std::array<bool, 256> capital{};
};

const ByteReadings& ReadingsOf(const CharsetRow& row) {
  static std::vector<MadeOnce<ByteReadings>> readings(Charsets().size());
  return readings[static_cast<std::size_t>(&row - Charsets().data())].Get([&] {
    ByteReadings made;
    for (unsigned byte = 0; byte < 256; ++byte) {
      made.folded[byte] = byte < 0x80 ? char32_t(byte) : Fold(row.table[byte]);
      made.noText[byte] = row.table[byte] == kNoCharacter || !IsTextCharacter(row.table[byte]);
      // Shifts of case are counted between bytes from 0x80 only.
      const bool letter = byte >= 0x80 && row.table[byte] != kNoCharacter;
      made.small[byte] = letter && detail::IsLower(row.table[byte]);
      made.capital[byte] = letter && detail::IsUpper(row.table[byte]);
    }
    return made;
  });
}

const std::array<char32_t, 256>& FoldedTable(const CharsetRow& row) { return ReadingsOf(row).folded; }

// How often the row reads a small letter then a capital in the byte pairs.
std::uint64_t CaseShiftsThroughTable(const BytePairs& bytes, const CharsetRow& row) {
  const ByteReadings& readings = ReadingsOf(row);
  std::uint64_t shifts = 0;
  for (const BytePair& pair : bytes.pairs)
    shifts += readings.small[pair.first] && readings.capital[pair.second] ? pair.count : 0;
  return shifts;
}

bool ComposesAny(const char32_t* table, const InputScan& scan) {
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (scan.present[byte] && table[byte] >= 0x300 && table[byte] <= 0x36F)
      return true;
  return false;
}

// Why a single-byte charset cannot have written the input, or nothing.
std::string TableRefuses(const CharsetRow& row, const InputScan& scan) {
  const ByteReadings& readings = ReadingsOf(row);
  const char32_t* table = row.table;
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (!scan.present[byte] || !readings.noText[byte])
      continue;
    if (table[byte] == kNoCharacter)
      return "has no character for 0x" + Hex(byte, 2);
    if (!IsTextCharacter(table[byte]))
      return "reads 0x" + Hex(byte, 2) + " as a control character, U+" + Hex(table[byte], 4);
  }
  return {};
}

FoldedPairs PairsThroughTable(const BytePairs& bytes, const CharsetRow& row) {
  const std::array<char32_t, 256>& folded = FoldedTable(row);
  FoldedPairs pairs;
  pairs.reserve(bytes.pairs.size());
  for (const BytePair& pair : bytes.pairs)
    pairs.push_back({folded[pair.first], folded[pair.second], pair.count});
  return pairs;
}

std::uint64_t Units(const FoldedPairs& pairs) {
  std::uint64_t units = 0;
  for (const FoldedPair& pair : pairs)
    units += pair.count;
  return units;
}

// Where each byte's character, as the models count it, stands in each
// model of a single-byte charset's languages, and what it costs there: the
// same for every input, made once per process and charset at its first
// reading, so that a reading costs its bytes and pairs without looking
// its characters up.
struct BytePlaces {
  std::array<ScoringModel::Placed, 256> place;
  std::array<std::uint32_t, 256> cost;
};

const std::vector<BytePlaces>& PlacesOf(const CharsetRow& row) {
  static std::vector<MadeOnce<std::vector<BytePlaces>>> places(Charsets().size());
  return places[static_cast<std::size_t>(&row - Charsets().data())].Get([&] {
    const std::array<char32_t, 256>& folded = FoldedTable(row);
    std::vector<BytePlaces> made;
    for (const LanguageModel* model : ModelsOf(row)) {
      const ScoringModel& scoring = ScoringModelOf(*model);
      BytePlaces& byModel = made.emplace_back();
      for (unsigned byte = 0; byte < 256; ++byte) {
        byModel.place[byte] = {scoring.IndexOf(folded[byte]), AlphabetOf(folded[byte])};
        byModel.cost[byte] = scoring.CharacterCostAt(byModel.place[byte].index);
      }
    }
    return made;
  });
}

// What the ASCII letters around cost in one model.
std::uint64_t ContextCost(const BytePlaces& places, const AsciiLetters& context) {
  std::uint64_t cost = 0;
  for (std::size_t letter = 0; letter < context.size(); ++letter)
    cost += std::uint64_t(places.cost['a' + letter]) * context[letter];
  return cost;
}

// A single-byte reading's languages, by the index of each in ModelsOf(row),
// ranked by what its characters alone cost, and the ASCII letters around
// them, the likeliest first, with that cost.
std::vector<std::pair<std::uint64_t, std::size_t>> LanguagesByCharacters(const CharsetRow& row,
                                                                         const BytePairs& bytes) {
  const std::vector<const LanguageModel*>& models = ModelsOf(row);
  const std::vector<BytePlaces>& places = PlacesOf(row);
  std::vector<std::pair<std::uint64_t, std::size_t>> ranked;
  for (std::size_t i = 0; i < models.size(); ++i) {
    std::uint64_t cost = 0;
    for (const std::uint8_t byte : bytes.highPresent)
      cost += std::uint64_t(places[i].cost[byte]) * bytes.highCounts[byte];
    cost += ContextCost(places[i], bytes.context);
    ranked.emplace_back(cost, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return ranked;
}

// The cheapest of a single-byte reading's languages for its byte pairs, as
// BestFit finds it for the same pairs through the table.
LanguageFit BestFitOfTable(const CharsetRow& row, const std::vector<std::size_t>& languages, const BytePairs& bytes) {
  const std::vector<const LanguageModel*>& models = ModelsOf(row);
  const std::vector<BytePlaces>& places = PlacesOf(row);
  const ByteReadings& readings = ReadingsOf(row);
  // The shifts of case, the same in every language, counted in the first
  // language's pass over the pairs.
  std::uint64_t shifts = 0;
  bool first = true;
  LanguageFit fit;
  for (const std::size_t i : languages) {
    const ScoringModel& scoring = ScoringModelOf(*models[i]);
    const BytePlaces& at = places[i];
    const std::uint64_t around = ContextCost(at, bytes.context);
    std::uint64_t cost = 0;
    if (first) {
      for (const BytePair& pair : bytes.pairs) {
        cost += std::uint64_t(scoring.ConditionalCostAt(at.place[pair.first], at.place[pair.second])) * pair.count;
        shifts += readings.small[pair.first] && readings.capital[pair.second] ? pair.count : 0;
      }
      first = false;
    } else {
      for (const BytePair& pair : bytes.pairs)
        cost += std::uint64_t(scoring.ConditionalCostAt(at.place[pair.first], at.place[pair.second])) * pair.count;
    }
    cost += shifts * models[i]->caseShiftCost;
    if (fit.model == nullptr || cost + around < fit.cost + fit.contextCost)
      fit = {models[i], cost, around};
  }
  return fit;
}

void ReadThroughIconv(CandidateReading& candidate, const std::string& sample, bool cut) {
  CharsetReading reading = ReadAs(candidate.row->name, sample, cut);
  if (!reading.known) {
    candidate.lostBecause = "iconv has no converter for it";
    return;
  }
  if (!reading.valid) {
    candidate.lostBecause = "refuses the byte at " + std::to_string(reading.invalidAt);
    return;
  }
  for (const char32_t c : reading.text)
    if (!IsTextCharacter(c)) {
      candidate.lostBecause = "reads a control character, U+" + Hex(c, 4);
      return;
    }
  candidate.text = std::move(reading.text);
}

// Whether the candidate's superset reads the input too: the weighing
// then answers the superset for both, and the candidate's score is never
// asked.
bool SupersetReadsIt(const CandidateReading& candidate, const std::vector<CandidateReading>& candidates) {
  if (candidate.row->superset == nullptr)
    return false;
  const CharsetRow* superset = FindCharset(candidate.row->superset);
  for (const CandidateReading& other : candidates)
    if (other.row == superset)
      return other.Viable();
  return false;
}

} // namespace

std::vector<CandidateReading> ReadCandidates(const InputScan& scan, const std::string& whole, bool wholeCut,
                                             const CharsetRow* declared) {
  const bool cut = wholeCut || whole.size() > weights::kScoredBytes || !scan.lateWords.empty();
  std::string sample = whole.substr(0, weights::kScoredBytes);
  if (!scan.lateWords.empty()) {
    // A window cut inside a character is the rest of the file's to bear out.
    sample += scan.lateWords;
  }
  const BytePairs bytes = PairBytes(sample);
  const bool designated = HasSevenBitDesignations(sample);
  std::vector<CandidateReading> candidates;
  for (const CharsetRow& row : Charsets()) {
    CandidateReading candidate;
    candidate.row = &row;
    // Seven-bit text is ASCII to every other charset.
    if (scan.nonAscii == 0 && row.kind != CharsetKind::SevenBit) {
      candidate.lostBecause = "reads it as ASCII";
      candidates.push_back(std::move(candidate));
      continue;
    }
    switch (row.kind) {
    case CharsetKind::SingleByte:
      if (row.table == nullptr) {
        candidate.lostBecause = "no table reads it";
        break;
      }
      candidate.lostBecause = TableRefuses(row, scan);
      candidate.lostForAByte = !candidate.lostBecause.empty();
      candidate.composes = candidate.Viable() && ComposesAny(row.table, scan);
      if (candidate.composes)
        ReadThroughIconv(candidate, sample, cut);
      break;
    case CharsetKind::MultiByte:
      if (!bytes.adjacentHighBytes)
        candidate.lostBecause = "no two bytes from 0x80 meet, as its characters do";
      else
        ReadThroughIconv(candidate, sample, cut);
      break;
    case CharsetKind::SevenBit:
      if (!designated)
        candidate.lostBecause = "no escape sequence designates its characters";
      else
        ReadThroughIconv(candidate, sample, cut);
      if (candidate.Viable() &&
          std::none_of(candidate.text.begin(), candidate.text.end(), [](char32_t c) { return c >= 0x80; }))
        candidate.lostBecause = "reads no character beyond ASCII";
      break;
    }
    candidates.push_back(std::move(candidate));
  }

  // Each single-byte reading is scored by pairs in the few languages of its
  // charset that its characters alone fit best.
  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable() || candidate.row->kind != CharsetKind::SingleByte || candidate.composes)
      continue;
    const auto ranked = LanguagesByCharacters(*candidate.row, bytes);
    std::vector<std::size_t> languages;
    for (std::size_t i = 0; i < ranked.size() && i < weights::kLanguagesScoredByPairs; ++i)
      languages.push_back(ranked[i].second);
    candidate.pairs = PairsThroughTable(bytes, *candidate.row);
    const LanguageFit fit = BestFitOfTable(*candidate.row, languages, bytes);
    candidate.language = fit.model;
    candidate.cost = fit.cost;
    candidate.contextCost = fit.contextCost;
  }

  // The readings through iconv, scored from their text; a multi-byte one
  // (never of a Latin language) after its superset, and not at all when
  // the superset reads the input too, unless the input declares it.
  const auto scoreText = [&](CandidateReading& candidate) {
    if (ModelsOf(*candidate.row).empty()) {
      candidate.lostBecause = "no model of its languages";
      return;
    }
    candidate.pairs = PairsOf(candidate.text);
    // A page that composes shifts case as its table's letters do (a mark
    // between two letters aside); the multi-byte charsets write languages
    // without case.
    const std::uint64_t shifts =
        candidate.row->kind == CharsetKind::SingleByte ? CaseShiftsThroughTable(bytes, *candidate.row) : 0;
    const LanguageFit fit = BestFit(ModelsOf(*candidate.row), candidate.pairs, bytes.context, shifts);
    candidate.language = fit.model;
    candidate.cost = fit.cost;
    candidate.contextCost = fit.contextCost;
  };
  std::vector<CandidateReading*> subsets;
  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable() || candidate.language != nullptr)
      continue;
    if (candidate.row->kind == CharsetKind::SingleByte && !candidate.composes) {
      candidate.lostBecause = "no model of its languages";
      continue;
    }
    if (candidate.row->kind == CharsetKind::MultiByte && candidate.row->superset != nullptr &&
        candidate.row != declared) {
      subsets.push_back(&candidate);
      continue;
    }
    scoreText(candidate);
  }
  for (CandidateReading* candidate : subsets)
    if (ModelsOf(*candidate->row).empty() || !SupersetReadsIt(*candidate, candidates))
      scoreText(*candidate);
  for (CandidateReading& candidate : candidates)
    candidate.units = Units(candidate.pairs);
  // The letters around tell the languages of the Latin script apart, whose
  // words they are; to the others' they are markup or foreign words, which
  // say nothing. The best-fitting Latin language pays none.
  std::uint64_t leastLatin = UINT64_MAX;
  for (const CandidateReading& candidate : candidates)
    if (candidate.Viable() && candidate.language != nullptr && candidate.language->script == Script::Latin)
      leastLatin = std::min(leastLatin, candidate.contextCost);
  for (CandidateReading& candidate : candidates)
    if (candidate.Viable() && candidate.language != nullptr)
      candidate.contextCost = candidate.language->script == Script::Latin ? candidate.contextCost - leastLatin : 0;
  return candidates;
}

bool SameText(const CandidateReading& a, const CandidateReading& b, const InputScan& scan) {
  const bool aTable = a.row->kind == CharsetKind::SingleByte && !a.composes;
  const bool bTable = b.row->kind == CharsetKind::SingleByte && !b.composes;
  if (aTable && bTable) {
    for (unsigned byte = 0x80; byte < 256; ++byte)
      if (scan.present[byte] && a.row->table[byte] != b.row->table[byte])
        return false;
    return true;
  }
  if (aTable || bTable)
    return false;
  return a.text == b.text;
}

} // namespace Tarsel::Core::decision
