#include "ComposedReading.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "SingleByteTables.h"

namespace Tarsel::Core::decision {
namespace {

bool IsMark(char32_t c) {
  return c >= 0x300 && c <= 0x36F;
}

// What a letter byte and the mark byte after it read as together, where
// iconv makes one character of them; none elsewhere.
struct Compositions {
  std::array<std::uint8_t, 256> markIndex{}; // 1 + the mark's column, 0 for a byte that is no mark
  std::vector<std::array<char32_t, 256>> composed; // per mark, per letter byte
};

Compositions Learn(const CharsetRow& row) {
  Compositions learned;
  for (unsigned mark = 0; mark < 256; ++mark) {
    if (!IsMark(row.table[mark]))
      continue;
    learned.composed.emplace_back();
    learned.markIndex[mark] = static_cast<std::uint8_t>(learned.composed.size());
    std::array<char32_t, 256>& column = learned.composed.back();
    column.fill(kNoCharacter);
    for (unsigned letter = 0; letter < 256; ++letter) {
      if (row.table[letter] == kNoCharacter || IsMark(row.table[letter]))
        continue;
      const std::string pair{static_cast<char>(letter), static_cast<char>(mark)};
      const CharsetReading read = ReadAs(row.name, pair, false);
      if (read.valid && read.text.size() == 1)
        column[letter] = read.text[0];
    }
  }
  return learned;
}

const Compositions& CompositionsOf(const CharsetRow& row) {
  // Per thread, as the converters that it is learnt from are.
  thread_local std::map<const CharsetRow*, std::unique_ptr<Compositions>> known;
  std::unique_ptr<Compositions>& found = known[&row];
  if (found == nullptr)
    found = std::make_unique<Compositions>(Learn(row));
  return *found;
}

} // namespace

CharsetReading ReadComposing(const CharsetRow& row, const std::string& sample) {
  const Compositions& compositions = CompositionsOf(row);
  const char32_t* const table = row.table;
  CharsetReading reading;
  reading.known = true;
  // Written in place: no composition makes more characters than bytes.
  reading.text.resize(sample.size());
  char32_t* const out = reading.text.data();
  std::size_t produced = 0;
  // The byte before, while it is a letter that no mark has joined yet.
  int letter = -1;
  for (std::size_t at = 0; at < sample.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(sample[at]);
    const char32_t read = table[byte];
    const std::uint8_t mark = compositions.markIndex[byte];
    if (mark == 0) {
      if (read == kNoCharacter) {
        reading.text.resize(produced);
        reading.invalidAt = at;
        return reading;
      }
      out[produced++] = read;
      letter = byte;
      continue;
    }
    const char32_t joined = letter >= 0 ? compositions.composed[mark - 1][letter] : kNoCharacter;
    if (joined != kNoCharacter)
      out[produced - 1] = joined;
    else
      out[produced++] = read;
    letter = -1;
  }
  reading.text.resize(produced);
  reading.valid = true;
  reading.invalidAt = sample.size();
  return reading;
}

} // namespace Tarsel::Core::decision
