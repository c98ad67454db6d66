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
  // The readings that a refusal could not tell apart, the likeliest first.
  std::vector<const CandidateReading*> unseparated;
  // The declared charset's reading when the text set it aside: another
  // reading leads it by the margin. What it reads, for the reason.
  const CandidateReading* declarationSetAside = nullptr;
  std::string declaredReads; // "reads it as no language", ...
};

// How far the best reading must lead every reading of other text, in bits,
// for the models to tell them apart. The one place that asks.
double RequiredMarginBits(const CandidateReading& best);

// Whether a reading is text in its language at all: no more bits a
// character than the floor, over at least one scored character.
bool Plausible(const CandidateReading& reading);

// The likeliest reading, when it is plausible in itself and leads every
// reading of other text by the margin; of the readings of the same text,
// the registry's first. `declared`, when not null, is a charset that the
// input names itself: it breaks ties, taken when it reads the input
// plausibly and no reading leads it by the margin; else it is set aside.
CandidateVerdict Weigh(const std::vector<CandidateReading>& candidates, const InputScan& scan,
                       const CharsetRow* declared);

// A reading's cost in bits a scored character.
double BitsPerCharacter(const CandidateReading& reading);

} // namespace Tarsel::Core::decision
