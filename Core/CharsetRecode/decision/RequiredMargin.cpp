// The calibrated gates, looked up.

#include "RequiredMargin.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "CalibrationTable.h"

namespace Tarsel::Core::decision {

namespace {

double Bits(std::uint32_t margin) {
  return margin == UINT32_MAX ? std::numeric_limits<double>::infinity() : double(margin);
}

// The margin for `evidence` among the rows of one prior; negative when
// the table has no row of it.
double MarginOfPrior(std::uint64_t evidence, std::uint32_t priorBits) {
  double margin = -1;
  for (std::size_t i = 0; i < CalibratedMarginCount(); ++i) {
    const CalibratedMargin& row = CalibratedMargins()[i];
    if (row.priorBits != priorBits)
      continue;
    // The first row of a prior holds from no evidence at all.
    if (margin < 0 || row.leastEvidence <= evidence)
      margin = Bits(row.marginBits);
  }
  return margin;
}

} // namespace

double RequiredMarginBits(std::uint64_t evidence, const CharsetRow& leader) {
  // A rare page leads only by its prior already, so on the held-out set it
  // is seldom wrong when it leads; but text unlike any held out (noise, a
  // few stray bytes) is no less likely to fall to it. Every page is held to
  // the strictest margin that any prior asks for this much evidence.
  static_cast<void>(leader);
  double strictest = 0;
  for (std::size_t i = 0; i < CalibratedMarginCount(); ++i)
    strictest = std::max(strictest, MarginOfPrior(evidence, CalibratedMargins()[i].priorBits));
  return strictest;
}

double FloorBitsPerCharacter(Script script, std::uint64_t evidence, const char* language) {
  double floor = 0;
  bool found = false;
  for (std::size_t i = 0; i < CalibratedFloorCount(); ++i) {
    const CalibratedFloor& row = CalibratedFloors()[i];
    // The first row of a kind holds from no evidence at all.
    if (row.syllables == IsSyllabic(script) && (!found || row.leastEvidence <= evidence)) {
      floor = row.floorBits;
      found = true;
    }
  }
  if (language == nullptr)
    return floor;
  // A language that noise reads as text at less than its kind's floor
  // stands under that noise (random bytes from 0x80 are all Vietnamese
  // letters to VISCII).
  double own = -1;
  for (std::size_t i = 0; i < CalibratedLanguageFloorCount(); ++i) {
    const CalibratedLanguageFloor& row = CalibratedLanguageFloors()[i];
    if (std::strcmp(row.language, language) == 0 && (own < 0 || row.leastEvidence <= evidence))
      own = row.floorBits;
  }
  return own < 0 ? floor : std::min(floor, own);
}

} // namespace Tarsel::Core::decision
