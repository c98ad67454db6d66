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

// The most bits a character, where the readings could differ, that the
// held-out text's right readings stayed under, but for one in a thousand.
extern const std::uint32_t kCalibratedFloorBitsPerCharacter;
extern const std::uint32_t kCalibratedFloorBitsPerSyllable;

} // namespace Tarsel::Core::decision
