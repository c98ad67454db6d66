#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace charset_recode {

struct InvalidUnitPosition {
  std::uint64_t byteOffset; // of the offending unit, from the start of the file
  std::uint16_t unit;
};

// Where the first invalid UTF-16 sequence of a file lies, read the way the
// library reads it (a mark picks the byte order, little-endian otherwise).
// Nothing when the file holds none or cannot be read.
std::optional<InvalidUnitPosition> FindFirstInvalidUnit(const std::string& path);

} // namespace charset_recode
