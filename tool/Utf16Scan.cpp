/*
 * Finds the first unpaired surrogate by joining bytes into 16-bit units and remembering a lead
 * until the next unit comes. The half-read unit and the pending lead are kept outside the read
 * loop, so either may straddle two buffers.
 */
#include "Utf16Scan.h"

#include <fstream>
#include <vector>

namespace charset_recode {

std::optional<InvalidUnitPosition> FindFirstInvalidUnit(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;

  unsigned char pair[2];
  bool bigEndian = false;
  std::uint64_t offset = 0;
  if (in.read(reinterpret_cast<char*>(pair), 2)) {
    if ((pair[0] == 0xFF && pair[1] == 0xFE) || (pair[0] == 0xFE && pair[1] == 0xFF)) {
      bigEndian = pair[0] == 0xFE;
      offset = 2;
    }
  }
  // A file shorter than two bytes leaves the stream failed, and seekg would then do nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));

  bool awaitingTrail = false; // a lead surrogate was read
  std::uint64_t leadOffset = 0;
  std::uint16_t lead = 0;
  std::vector<char> buffer(1 << 16);
  std::uint64_t position = offset;
  bool odd = false;
  unsigned char first = 0;
  // The last, short read sets the fail state although it delivered bytes; gcount keeps them from
  // being lost.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      const auto byte = static_cast<unsigned char>(buffer[i]);
      if (!odd) {
        first = byte;
        odd = true;
        continue;
      }
      odd = false;
      const auto unit = static_cast<std::uint16_t>(bigEndian ? first << 8 | byte : byte << 8 | first);
      // Byte i is the second of its unit, hence the minus one: after a mark, position 2 and i = 1
      // give offset 2.
      const std::uint64_t at = position + i - 1;
      const bool isLead = unit >= 0xD800 && unit <= 0xDBFF;
      const bool isTrail = unit >= 0xDC00 && unit <= 0xDFFF;
      if (awaitingTrail) {
        // The unit after the lead is reported, not the lead: D800 at 2 followed by 0041 at 4 gives
        // offset 4 and unit 0041.
        if (!isTrail)
          return InvalidUnitPosition{at, unit};
        awaitingTrail = false;
      } else if (isLead) {
        awaitingTrail = true;
        leadOffset = at;
        lead = unit;
      } else if (isTrail) {
        return InvalidUnitPosition{at, unit};
      }
    }
    position += got;
  }
  // No unit follows here, so the lead itself is reported.
  if (awaitingTrail)
    return InvalidUnitPosition{leadOffset, lead};
  return std::nullopt;
}

} // namespace charset_recode
