#pragma once

// Which of a kernel's paths runs fastest here, by timing each on a sample:
// the widest vector unit is not always the fastest one (on some processors
// AVX2 code runs slower than SSSE3 on the same text).

#include <algorithm>
#include <chrono>
#include <vector>

#include "VectorUnit.h"

namespace Tarsel::Core::detail {

// `run(unit)` does one pass over the sample with that unit's path. The best
// of a few passes counts, so that one preempted pass cannot decide.
template <class Run>
VectorUnit FastestOf(const std::vector<VectorUnit>& units, Run run) {
  constexpr int kPasses = 5;
  VectorUnit fastest = units.back();
  auto fastestTime = std::chrono::steady_clock::duration::max();
  for (const VectorUnit unit : units) {
    run(unit); // warm the caches and the code
    auto best = std::chrono::steady_clock::duration::max();
    for (int pass = 0; pass < kPasses; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      run(unit);
      best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    if (best < fastestTime) {
      fastestTime = best;
      fastest = unit;
    }
  }
  return fastest;
}

// The path of a kernel that has paths for `units` (None first, the others
// in VectorUnit's order): the one CHARSETRECODE_PATH forces, or the best
// below it, else the fastest by measurement.
template <class Run>
VectorUnit ChoosePath(const std::vector<VectorUnit>& units, Run run) {
  if (const auto forced = ForcedVectorUnit()) {
    VectorUnit chosen = VectorUnit::None;
    for (const VectorUnit unit : units)
      if (unit <= *forced)
        chosen = unit;
    return chosen;
  }
  return FastestOf(units, run);
}

} // namespace Tarsel::Core::detail
