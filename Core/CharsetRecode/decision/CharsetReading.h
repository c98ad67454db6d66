#pragma once

#include <cstdint>
#include <string>

namespace Tarsel::Core::decision {

// How a charset reads a sample.
struct CharsetReading {
  bool known = false;    // iconv has a converter for the charset
  bool valid = false;    // every byte is part of a character of it
  std::uint64_t invalidAt = 0; // where it stops reading, when not valid
  std::u32string text;   // what it reads, up to there
};

// `sample` read as `charset` through iconv; a sequence cut at the end is
// allowed when `cut` says the input goes on. Converters are kept per thread,
// so that deciding over many files opens each once.
CharsetReading ReadAs(const std::string& charset, const std::string& sample, bool cut);

} // namespace Tarsel::Core::decision
