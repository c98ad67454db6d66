#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "decision/CandidateReadings.h"
#include "decision/CandidateVerdict.h"
#include "decision/DecisionWeights.h"
#include "decision/InputScan.h"

// A text written in a charset, and a page whose reading of it lags the
// likeliest one: a row of the decision's tables of cases.
struct RivalCase {
  const char* name;
  const char* text;  // UTF-8, written in `charset`
  const char* charset;
  const char* rival;
  double leastLead = 0; // bits the likeliest reading leads it by at least
};

inline void PrintTo(const RivalCase& c, std::ostream* out) { *out << c.name; }

// The reading of `charset` among the candidates a decision made; null when
// it made none.
inline const Tarsel::Core::decision::CandidateReading*
Reading(const std::vector<Tarsel::Core::decision::CandidateReading>& readings, const char* charset) {
  for (const Tarsel::Core::decision::CandidateReading& reading : readings)
    if (std::string(reading.row->name) == charset)
      return &reading;
  return nullptr;
}

// A text's readings and their verdict, the whole text its sample and its
// head, as a decision weighs a short file. The verdict points into the
// readings, which a move keeps where they are.
struct WeighedText {
  std::vector<Tarsel::Core::decision::CandidateReading> readings;
  Tarsel::Core::decision::CandidateVerdict verdict;
};

inline WeighedText WeighText(const std::string& bytes) {
  using namespace Tarsel::Core::decision;
  InputScan scan = SampleOf(bytes);
  scan.head = bytes;
  scan.examined = bytes.size();
  WeighedText weighed;
  weighed.readings = ReadCandidates(scan, bytes, false, nullptr);
  weighed.verdict = Weigh(weighed.readings, scan, nullptr);
  return weighed;
}

// How many bits `rival`'s reading costs more than the likeliest one.
inline double LeadOver(const WeighedText& weighed, const Tarsel::Core::decision::CandidateReading& rival) {
  return double(rival.Total() - weighed.verdict.best->Total()) / Tarsel::Core::decision::weights::kCostUnitsPerBit;
}
