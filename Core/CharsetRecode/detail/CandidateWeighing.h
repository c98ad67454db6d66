#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetDecision.h>

namespace Tarsel::Core::detail {

// "3 non-ASCII bytes", for reasons.
std::string NonAsciiBytes(std::uint64_t count);

struct Weighing {
  std::string charset; // empty: no answer
  std::vector<WeighedCandidate> candidates;
  std::string reason;
  bool languageBrokeTie = false;
};

// The detector's answer `detected` for `sample` weighed against its near
// relatives: the code pages of its script, by how plausible their readings
// are, and the vendor superset when it refuses the bytes. `nonAscii`: the
// sample's bytes from 0x80, for the reasons. `userCharset`, when not empty,
// breaks a tie between readings that differ.
Weighing WeighCandidates(const std::string& detected, const std::string& sample, bool cut, std::uint64_t nonAscii,
                         const std::string& userCharset);

} // namespace Tarsel::Core::detail
