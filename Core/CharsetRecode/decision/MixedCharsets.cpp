// Two single-byte pages in one sample, told apart run by run.

#include "MixedCharsets.h"

#include <algorithm>

#include "DecisionWeights.h"
#include "LanguageScore.h"
#include "SingleByteTables.h"
#include "TextCharacters.h"

namespace Tarsel::Core::decision {

namespace {

// Lines of the sample, gathered until they hold enough bytes from 0x80 to
// be weighed on their own.
struct Run {
  std::size_t begin;
  std::size_t end;
  std::uint64_t lines;
};

std::vector<Run> RunsOf(const std::string& sample, std::uint64_t nonAscii) {
  // Longer runs in a long sample, so that the cost stays that of a few
  // readings of it.
  const std::uint64_t perRun = std::max<std::uint64_t>(weights::kRunNonAsciiBytes, nonAscii / weights::kMostRuns);
  std::vector<Run> runs;
  Run run{0, 0, 0};
  std::uint64_t high = 0;
  for (std::size_t at = 0; at < sample.size(); ++at) {
    high += static_cast<unsigned char>(sample[at]) >> 7;
    if (sample[at] != '\n' && at + 1 != sample.size())
      continue;
    ++run.lines;
    if (high >= perRun) {
      run.end = at + 1;
      runs.push_back(run);
      run = Run{at + 1, 0, 0};
      high = 0;
    }
  }
  return runs;
}

// What a run costs in the likeliest of the page's languages, and how many
// characters were scored; nothing when the page reads a byte of it as no
// text.
struct RunCost {
  std::uint64_t cost = UINT64_MAX;
  std::uint64_t units = 0;

  bool Text() const { return cost != UINT64_MAX; }
};

RunCost CostOfRun(const CharsetRow& row, const std::string& sample, const Run& run) {
  RunCost cost;
  std::u32string text;
  text.reserve(run.end - run.begin);
  for (std::size_t at = run.begin; at < run.end; ++at) {
    const auto byte = static_cast<unsigned char>(sample[at]);
    const char32_t c = byte < 0x80 ? char32_t(byte) : row.table[byte];
    if (byte >= 0x80 && (c == kNoCharacter || !IsTextCharacter(c)))
      return cost;
    text.push_back(c);
  }
  AloneCharacters alone;
  const FoldedPairs pairs = PairsOf(text, &alone);
  for (const FoldedPair& pair : pairs)
    cost.units += pair.count;
  cost.cost = BestFit(ModelsOf(row), pairs, AsciiLetters{}, 0, alone).cost;
  return cost;
}

// Whether `winner` reads a run as far likelier text than `loser` does.
bool Leads(const RunCost& winner, const RunCost& loser) {
  if (!winner.Text())
    return false;
  if (!loser.Text())
    return true;
  if (winner.cost >= loser.cost)
    return false;
  const std::uint64_t needed =
      std::max<std::uint64_t>(weights::kRunLeadBits, weights::kRunLeadBitsPerCharacter * winner.units) *
      weights::kCostUnitsPerBit;
  return loser.cost - winner.cost >= needed;
}

bool Composes(const CharsetRow& row) {
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (row.table[byte] >= 0x300 && row.table[byte] <= 0x36F)
      return true;
  return false;
}

bool WeighedByTable(const CandidateReading& reading) {
  return reading.row->kind == CharsetKind::SingleByte && reading.row->table != nullptr && !reading.composes &&
         !Composes(*reading.row) && !ModelsOf(*reading.row).empty();
}

// The pages to weigh against the answer run by run: the likeliest readings
// of other text, and the pages that lost for a byte the rest of the sample
// holds, which may read some of its lines all the same.
std::vector<const CandidateReading*> Rivals(const CandidateReading& chosen,
                                            const std::vector<CandidateReading>& candidates,
                                            const InputScan& scan) {
  std::vector<const CandidateReading*> likeliest, lostForAByte;
  for (const CandidateReading& candidate : candidates) {
    if (&candidate == &chosen || !WeighedByTable(candidate) || SameText(candidate, chosen, scan))
      continue;
    if (candidate.Viable() && candidate.language != nullptr)
      likeliest.push_back(&candidate);
    else if (!candidate.Viable() && candidate.lostForAByte)
      lostForAByte.push_back(&candidate);
  }
  std::stable_sort(likeliest.begin(), likeliest.end(),
                   [](const CandidateReading* a, const CandidateReading* b) { return a->Total() < b->Total(); });
  if (likeliest.size() > weights::kSecondPageRivals)
    likeliest.resize(weights::kSecondPageRivals);
  likeliest.insert(likeliest.end(), lostForAByte.begin(), lostForAByte.end());
  return likeliest;
}

double BitsPerUnit(const RunCost& cost) {
  return cost.units == 0 ? 0.0 : double(cost.cost) / double(cost.units) / weights::kCostUnitsPerBit;
}

// Whether the answer reads enough of the runs as far less likely text than
// the others: what a page of other text does, and what one page of one
// text, whose runs read alike, does not. Only then are other pages weighed.
bool SomeRunsReadWorse(const std::vector<RunCost>& costs, std::uint64_t units) {
  std::vector<double> rates;
  for (const RunCost& cost : costs)
    rates.push_back(BitsPerUnit(cost));
  std::vector<double> sorted = rates;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 4), sorted.end());
  const double good = sorted[sorted.size() / 4];
  std::uint64_t worse = 0;
  for (std::size_t i = 0; i < costs.size(); ++i)
    if (rates[i] >= good + weights::kRunLeadBitsPerCharacter)
      worse += costs[i].units;
  return worse * 100 >= units * weights::kSecondPageShare;
}

} // namespace

TwoCharsets FindTwoCharsets(const std::string& sample, const CandidateReading& chosen,
                            const std::vector<CandidateReading>& candidates, const InputScan& scan) {
  if (!WeighedByTable(chosen))
    return {};
  std::uint64_t nonAscii = 0;
  for (const char byte : sample)
    nonAscii += static_cast<unsigned char>(byte) >> 7;
  const std::vector<Run> runs = RunsOf(sample, nonAscii);
  if (runs.size() < 2)
    return {};
  std::vector<RunCost> chosenCosts;
  std::uint64_t units = 0;
  for (const Run& run : runs) {
    chosenCosts.push_back(CostOfRun(*chosen.row, sample, run));
    units += chosenCosts.back().units;
  }
  if (!SomeRunsReadWorse(chosenCosts, units))
    return {};
  const std::vector<const CandidateReading*> rivals = Rivals(chosen, candidates, scan);
  // The rival that reads the most of the sample as its own text.
  const CandidateReading* second = nullptr;
  std::vector<bool> secondRuns, firstRuns;
  std::uint64_t secondUnits = 0;
  for (const CandidateReading* rival : rivals) {
    std::uint64_t rivalUnits = 0;
    std::vector<bool> rivalLeads(runs.size()), chosenLeads(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const RunCost cost = CostOfRun(*rival->row, sample, runs[i]);
      if (Leads(cost, chosenCosts[i])) {
        rivalUnits += cost.units;
        rivalLeads[i] = true;
      } else {
        chosenLeads[i] = Leads(chosenCosts[i], cost);
      }
    }
    if (rivalUnits * 100 < units * weights::kSecondPageShare ||
        std::find(chosenLeads.begin(), chosenLeads.end(), true) == chosenLeads.end() || rivalUnits <= secondUnits)
      continue;
    second = rival;
    secondUnits = rivalUnits;
    secondRuns = std::move(rivalLeads);
    firstRuns = std::move(chosenLeads);
  }
  if (second == nullptr)
    return {};

  TwoCharsets found;
  std::uint64_t chosenLines = 0, rivalLines = 0;
  std::string chosenText, rivalText;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string text = sample.substr(runs[i].begin, runs[i].end - runs[i].begin);
    if (secondRuns[i]) {
      rivalLines += runs[i].lines;
      rivalText += text;
    } else if (firstRuns[i]) {
      chosenLines += runs[i].lines;
      chosenText += text;
    }
  }
  const bool rivalFirst = std::find(secondRuns.begin(), secondRuns.end(), true) - secondRuns.begin() <
                          std::find(firstRuns.begin(), firstRuns.end(), true) - firstRuns.begin();
  found.first = rivalFirst ? second->row : chosen.row;
  found.firstLines = rivalFirst ? rivalLines : chosenLines;
  found.firstText = rivalFirst ? rivalText : chosenText;
  found.second = rivalFirst ? chosen.row : second->row;
  found.secondLines = rivalFirst ? chosenLines : rivalLines;
  found.secondText = rivalFirst ? chosenText : rivalText;
  return found;
}

} // namespace Tarsel::Core::decision
