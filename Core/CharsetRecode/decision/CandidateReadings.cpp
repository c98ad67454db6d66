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
};

const ByteReadings& ReadingsOf(const CharsetRow& row) {
  static std::vector<MadeOnce<ByteReadings>> readings(Charsets().size());
  return readings[static_cast<std::size_t>(&row - Charsets().data())].Get([&] {
    ByteReadings made;
    for (unsigned byte = 0; byte < 256; ++byte) {
      made.folded[byte] = byte < 0x80 ? char32_t(byte) : Fold(row.table[byte]);
      made.noText[byte] = row.table[byte] == kNoCharacter || !IsTextCharacter(row.table[byte]);
    }
    return made;
  });
}

const std::array<char32_t, 256>& FoldedTable(const CharsetRow& row) { return ReadingsOf(row).folded; }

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

// A single-byte reading's languages by what its characters alone cost,
// and the ASCII letters around them, the likeliest first, with that cost.
std::vector<std::pair<std::uint64_t, const LanguageModel*>> LanguagesByCharacters(const CharsetRow& row,
                                                                                   const BytePairs& bytes) {
  const std::array<char32_t, 256>& folded = FoldedTable(row);
  std::vector<std::pair<std::uint64_t, const LanguageModel*>> ranked;
  for (const LanguageModel* model : ModelsOf(row)) {
    const ScoringModel& scoring = ScoringModelOf(*model);
    std::uint64_t cost = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte)
      if (bytes.highCounts[byte] != 0)
        cost += std::uint64_t(scoring.CharacterCost(folded[byte])) * bytes.highCounts[byte];
    for (std::size_t letter = 0; letter < bytes.context.size(); ++letter)
      if (bytes.context[letter] != 0)
        cost += std::uint64_t(scoring.CharacterCost(char32_t('a' + letter))) * bytes.context[letter];
    ranked.emplace_back(cost, model);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return ranked;
}

void ReadThroughIconv(CandidateReading& candidate, const std::string& sample, bool cut) {
  const CharsetReading reading = ReadAs(candidate.row->name, sample, cut);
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
  candidate.text = reading.text;
}

} // namespace

std::vector<CandidateReading> ReadCandidates(const InputScan& scan, const std::string& whole, bool wholeCut) {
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
    std::vector<const LanguageModel*> languages;
    for (std::size_t i = 0; i < ranked.size() && i < weights::kLanguagesScoredByPairs; ++i)
      languages.push_back(ranked[i].second);
    candidate.pairs = PairsThroughTable(bytes, *candidate.row);
    const LanguageFit fit = BestFit(languages, candidate.pairs, bytes.context);
    candidate.language = fit.model;
    candidate.cost = fit.cost;
    candidate.contextCost = fit.contextCost;
  }

  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable() || candidate.language != nullptr)
      continue;
    if (candidate.row->kind == CharsetKind::SingleByte && !candidate.composes) {
      candidate.lostBecause = "no model of its languages";
      continue;
    }
    candidate.pairs = PairsOf(candidate.text);
    const LanguageFit fit = BestFit(ModelsOf(*candidate.row), candidate.pairs, bytes.context);
    if (fit.model == nullptr) {
      candidate.lostBecause = "no model of its languages";
      continue;
    }
    candidate.language = fit.model;
    candidate.cost = fit.cost;
    candidate.contextCost = fit.contextCost;
  }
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
