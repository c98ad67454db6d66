#pragma once

#include <cstddef>
#include <cstdint>

// What the decision's gates were measured to need, on documents the
// language models never counted (written by scripts/make-calibration).
namespace Tarsel::Core::decision {

// From `leastEvidence` characters scored on, up to the next row's, a
// leading charset of `priorBits` must lead by `marginBits`.
struct CalibratedMargin {
  std::uint32_t priorBits;
  std::uint64_t leastEvidence;
  std::uint32_t marginBits; // UINT32_MAX: never enough
};

// By prior, then by least evidence, ascending.
const CalibratedMargin* CalibratedMargins();
std::size_t CalibratedMarginCount();

// From `leastEvidence` characters scored on, up to the next row's of its
// kind, the most bits a character that a reading of an alphabet, or of
// syllables, may cost and be text: over what the held-out text's right
// readings stayed under but for one in a thousand, under what noise read as
// that kind costs.
struct CalibratedFloor {
  bool syllables;
  std::uint64_t leastEvidence;
  std::uint32_t floorBits;
};

// Alphabets, then syllables, each by least evidence, ascending.
const CalibratedFloor* CalibratedFloors();
std::size_t CalibratedFloorCount();

// The same for one language, where it is lower than its kind's: under what
// noise read as that language costs, over what its held-out text's right
// readings stayed under but for one in a thousand.
struct CalibratedLanguageFloor {
  const char* language; // the model's tag
  std::uint64_t leastEvidence;
  std::uint32_t floorBits;
};

// By language, then by least evidence, ascending.
const CalibratedLanguageFloor* CalibratedLanguageFloors();
std::size_t CalibratedLanguageFloorCount();

} // namespace Tarsel::Core::decision
