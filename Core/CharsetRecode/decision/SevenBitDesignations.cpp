// ISO-2022's designations of double-byte sets.

#include "SevenBitDesignations.h"

namespace Tarsel::Core::decision {

bool HasSevenBitDesignations(const std::string& sample) {
  // ESC $ F, ESC $ ( F for G0; ESC $ ) F, ESC $ * F, ESC $ + F for G1 to G3.
  for (std::size_t at = sample.find('\x1B'); at != std::string::npos && at + 2 < sample.size();
       at = sample.find('\x1B', at + 1)) {
    if (sample[at + 1] != '$')
      continue;
    const char next = sample[at + 2];
    if (next == '@' || next == 'A' || next == 'B')
      return true;
    if ((next == '(' || next == ')' || next == '*' || next == '+') && at + 3 < sample.size() && sample[at + 3] >= '@' &&
        sample[at + 3] <= 'Z')
      return true;
  }
  return false;
}

} // namespace Tarsel::Core::decision
