// The candidates weighed: the floor, the margin, and what lost.

#include "CandidateVerdict.h"

#include <algorithm>
#include <cstdio>

#include "DecisionWeights.h"
#include "RequiredMargin.h"

namespace Tarsel::Core::decision {

namespace {

std::string Bits(double bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bits);
  return text;
}

std::string Described(const CandidateReading& reading) {
  return std::string(reading.row->name) + " (" + reading.language->name + ", " + Bits(BitsPerCharacter(reading)) +
         " bits a character)";
}

bool Plausible(const CandidateReading& reading) {
  return BitsPerCharacter(reading) <= FloorBitsPerCharacter(reading.row->script);
}

const CandidateReading* Find(const std::vector<CandidateReading>& candidates, const char* name) {
  const CharsetRow* row = FindCharset(name);
  for (const CandidateReading& candidate : candidates)
    if (candidate.row == row)
      return &candidate;
  return nullptr;
}

} // namespace

double BitsPerCharacter(const CandidateReading& reading) {
  return reading.units == 0 ? 0.0 : double(reading.cost) / double(reading.units) / weights::kCostUnitsPerBit;
}

CandidateVerdict Weigh(const std::vector<CandidateReading>& candidates, const InputScan& scan,
                       const CharsetRow* declared) {
  CandidateVerdict verdict;
  // Of a charset and its superset that both read the input, the superset
  // is what such files were written with.
  std::vector<const CandidateReading*> viable;
  std::vector<WeighedCandidate> lostAtOnce;
  for (const CandidateReading& candidate : candidates) {
    if (!candidate.Viable()) {
      lostAtOnce.push_back({candidate.row->name, candidate.lostBecause});
      continue;
    }
    if (candidate.row->superset != nullptr) {
      const CandidateReading* superset = Find(candidates, candidate.row->superset);
      if (superset != nullptr && superset->Viable()) {
        lostAtOnce.push_back({candidate.row->name, std::string(candidate.row->superset) + " reads all it reads"});
        continue;
      }
    }
    viable.push_back(&candidate);
  }
  if (viable.empty()) {
    verdict.reason = "no charset reads it as text";
    verdict.candidates = std::move(lostAtOnce);
    return verdict;
  }
  std::stable_sort(viable.begin(), viable.end(),
                   [](const CandidateReading* a, const CandidateReading* b) { return a->Total() < b->Total(); });
  const CandidateReading* best = viable.front();
  verdict.best = best;
  for (const CandidateReading* reading : viable)
    if (!SameText(*reading, *best, scan)) {
      verdict.runnerUp = reading;
      break;
    }
  if (verdict.runnerUp != nullptr)
    verdict.marginBits = double(verdict.runnerUp->Total() - best->Total()) / weights::kCostUnitsPerBit;

  // A declaration that reads the input plausibly settles it.
  const CandidateReading* declaredReading = nullptr;
  for (const CandidateReading& candidate : candidates)
    if (declared != nullptr && candidate.row == declared && candidate.Viable())
      declaredReading = &candidate;
  if (declaredReading != nullptr && Plausible(*declaredReading)) {
    verdict.chosen = declaredReading;
  } else if (!Plausible(*best)) {
    verdict.reason = "no charset reads it as plausible text: the likeliest is " + Described(*best);
  } else if (verdict.runnerUp != nullptr && verdict.runnerUp->cost == best->cost) {
    // The same words to the models, in letters that are one to a reader
    // (Romanian's cedilla and comma below): priors alone cannot tell.
    verdict.reason = "cannot tell " + Described(*best) + " from " + Described(*verdict.runnerUp) +
                     ": they read it as the same words";
  } else if (verdict.runnerUp != nullptr && verdict.marginBits < RequiredMarginBits(best->units, *best->row)) {
    verdict.reason = "cannot tell " + Described(*best) + " from " + Described(*verdict.runnerUp) + ": " +
                     Bits(verdict.marginBits) + " bits apart";
  } else {
    // Of the readings of the same text, the registry's first.
    verdict.chosen = best;
    for (const CandidateReading* reading : viable)
      if (SameText(*reading, *best, scan) && reading->row < verdict.chosen->row)
        verdict.chosen = reading;
  }

  for (const CandidateReading* reading : viable) {
    if (reading == verdict.chosen)
      continue;

    if (verdict.chosen != nullptr && SameText(*reading, *verdict.chosen, scan)) {
      verdict.candidates.push_back({reading->row->name, ""});
      continue;
    }
    const double behind = double(reading->Total() - best->Total()) / weights::kCostUnitsPerBit;
    verdict.candidates.push_back(
        {reading->row->name, reading == best ? "reads it as " + std::string(reading->language->name) + ", " +
                                                   Bits(BitsPerCharacter(*reading)) + " bits a character"
                                             : "reads it as " + std::string(reading->language->name) + ", " +
                                                   Bits(behind) + " bits less likely"});
  }
  // The answer first, then the readings of the same text, the others by
  // likelihood, and last what lost at once.
  std::stable_partition(verdict.candidates.begin(), verdict.candidates.end(),
                        [](const WeighedCandidate& candidate) { return candidate.lostBecause.empty(); });
  for (const WeighedCandidate& lost : lostAtOnce)
    if (verdict.chosen == nullptr || lost.charset != verdict.chosen->row->name)
      verdict.candidates.push_back(lost);
  if (verdict.chosen != nullptr)
    verdict.candidates.insert(verdict.candidates.begin(), WeighedCandidate{verdict.chosen->row->name, ""});
  return verdict;
}

} // namespace Tarsel::Core::decision
