#pragma once

#include <string>
#include <vector>

#include <CharsetRecode/CharsetDecision.h>

#include "CandidateReadings.h"

namespace Tarsel::Core::decision {

// What the weighing of the candidates comes to.
struct CandidateVerdict {
  const CandidateReading* chosen = nullptr; // null: no answer
  const CandidateReading* best = nullptr;   // the likeliest reading, answer or not
  const CandidateReading* runnerUp = nullptr; // the likeliest that reads other text
  double marginBits = 0; // how far best leads runnerUp, priors included
  std::string reason;    // why there is no answer, or what settled it
  std::vector<WeighedCandidate> candidates;
};

// The likeliest reading, when it is plausible in itself and leads every
// reading of other text by the margin; of the readings of the same text,
// the registry's first. `declared`, when not null, is a charset that the
// input names itself: it is taken when it reads the input plausibly.
CandidateVerdict Weigh(const std::vector<CandidateReading>& candidates, const InputScan& scan,
                       const CharsetRow* declared);

// A reading's cost in bits a scored character.
double BitsPerCharacter(const CandidateReading& reading);

} // namespace Tarsel::Core::decision
