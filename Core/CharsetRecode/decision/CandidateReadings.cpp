// The candidates' readings of a sample, and their scores.

#include "CandidateReadings.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "CharsetReading.h"
#include "DecisionWeights.h"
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
struct BytePairs {
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t> counts;
  std::array<std::uint32_t, 256> highCounts{};
  bool adjacentHighBytes = false;
};

BytePairs PairBytes(const std::string& sample) {
  BytePairs pairs;
  std::uint8_t previous = ' ';
  for (const char c : sample) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80)
      byte = static_cast<std::uint8_t>(Fold(byte));
    if (byte == ' ' && previous == ' ')
      continue;
    if (byte >= 0x80 || previous >= 0x80) {
      ++pairs.counts[{previous, byte}];
      pairs.adjacentHighBytes = pairs.adjacentHighBytes || (byte >= 0x80 && previous >= 0x80);
    }
    if (byte >= 0x80)
      ++pairs.highCounts[byte];
    previous = byte;
  }
  return pairs;
}

bool ComposesAny(const char32_t* table, const InputScan& scan) {
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (scan.present[byte] && table[byte] >= 0x300 && table[byte] <= 0x36F)
      return true;
  return false;
}

// Why a single-byte charset cannot have written the input, or nothing.
std::string TableRefuses(const char32_t* table, const InputScan& scan) {
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (!scan.present[byte])
      continue;
    if (table[byte] == kNoCharacter)
      return "has no character for 0x" + Hex(byte, 2);
    if (!IsTextCharacter(table[byte]))
      return "reads 0x" + Hex(byte, 2) + " as a control character, U+" + Hex(table[byte], 4);
  }
  return {};
}

FoldedPairs PairsThroughTable(const BytePairs& bytes, const char32_t* table) {
  FoldedPairs pairs;
  pairs.reserve(bytes.counts.size());
  const auto read = [&](std::uint8_t byte) { return byte < 0x80 ? char32_t(byte) : Fold(table[byte]); };
  for (const auto& [pair, count] : bytes.counts)
    pairs.push_back({read(pair.first), read(pair.second), count});
  return pairs;
}

std::uint64_t Units(const FoldedPairs& pairs) {
  std::uint64_t units = 0;
  for (const FoldedPair& pair : pairs)
    units += pair.count;
  return units;
}

// The characters alone of a single-byte reading, for the first ranking.
std::uint64_t CharacterCost(const CharsetRow& row, const BytePairs& bytes) {
  std::vector<std::pair<char32_t, std::uint32_t>> characters;
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (bytes.highCounts[byte] != 0)
      characters.emplace_back(Fold(row.table[byte]), bytes.highCounts[byte]);
  std::uint64_t best = UINT64_MAX;
  for (const LanguageModel* model : ModelsOf(row))
    best = std::min(best, CharacterCostIn(*model, characters));
  return best;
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

std::vector<CandidateReading> ReadCandidates(const InputScan& scan, const std::string& sample, bool cut) {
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
      candidate.lostBecause = TableRefuses(row.table, scan);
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

  // Many pairs to score: the single-byte readings are first ranked by their
  // characters alone, and the least likely of them go.
  if (bytes.counts.size() > weights::kPairsBeforeNarrowing) {
    std::vector<std::pair<std::uint64_t, CandidateReading*>> ranked;
    for (CandidateReading& candidate : candidates)
      if (candidate.Viable() && candidate.row->kind == CharsetKind::SingleByte && !candidate.composes)
        ranked.emplace_back(CharacterCost(*candidate.row, bytes) + candidate.row->priorBits * 8ull, &candidate);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = weights::kCandidatesAfterNarrowing; i < ranked.size(); ++i)
      ranked[i].second->lostBecause = "its characters alone are less likely than " +
                                      std::to_string(weights::kCandidatesAfterNarrowing) + " others'";
  }

  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable())
      continue;
    candidate.pairs = candidate.row->kind == CharsetKind::SingleByte && !candidate.composes
                          ? PairsThroughTable(bytes, candidate.row->table)
                          : PairsOf(candidate.text);
    candidate.units = Units(candidate.pairs);
    const LanguageFit fit = BestFit(ModelsOf(*candidate.row), candidate.pairs);
    if (fit.model == nullptr) {
      candidate.lostBecause = "no model of its languages";
      continue;
    }
    candidate.language = fit.model;
    candidate.cost = fit.cost;
  }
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
