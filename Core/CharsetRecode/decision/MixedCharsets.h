#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CandidateReadings.h"
#include "CharsetRegistry.h"

namespace Tarsel::Core::decision {

// Two single-byte charsets in one sample, in the order their text comes.
struct TwoCharsets {
  const CharsetRow* first = nullptr;
  std::uint64_t firstLines = 0;
  std::string firstText; // its lines, to be weighed on their own
  const CharsetRow* second = nullptr;
  std::uint64_t secondLines = 0;
  std::string secondText;

  bool Found() const { return first != nullptr; }
};

// Whether `sample`, which `chosen` reads best as a whole, holds lines that
// another single-byte candidate reads as far likelier text, beside lines
// that only `chosen` reads so: files in two pages put together. Weighed
// as one, the half that reads as nonsense in the winner's page passes in
// the average of the other half's good words.
TwoCharsets FindTwoCharsets(const std::string& sample, const CandidateReading& chosen,
                            const std::vector<CandidateReading>& candidates, const InputScan& scan);

} // namespace Tarsel::Core::decision
