// Making a charset's table through iconv, and proving it.

#include "CharsetTable.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace Tarsel::Core::detail {

namespace {

// Uncovered: invalid, or more UTF-8 than a table entry holds.
enum class Outcome { Character, Uncovered, Incomplete, Unusable };

// Converts `length` bytes alone from the initial state into `utf8` (room for
// four bytes) and brings the converter back to it. A Character is taken
// whole, gives one character at once and leaves nothing held back.
Outcome ConvertAlone(iconv_t converter, const char* bytes, std::size_t length, char (&utf8)[4],
                     unsigned char& produced) {
  char* from = const_cast<char*>(bytes);
  std::size_t left = length;
  char* to = utf8;
  std::size_t room = sizeof utf8;
  const std::size_t result = ::iconv(converter, &from, &left, &to, &room);
  const int error = errno;
  // Back to the initial state, and whatever a converter held back shows.
  char held[16];
  char* drain = held;
  std::size_t drainRoom = sizeof held;
  const bool heldBack = ::iconv(converter, nullptr, nullptr, &drain, &drainRoom) == static_cast<std::size_t>(-1) ||
                        drainRoom != sizeof held;
  produced = static_cast<unsigned char>(sizeof utf8 - room);
  if (heldBack)
    return Outcome::Unusable;
  if (result == static_cast<std::size_t>(-1))
    return error == EINVAL ? Outcome::Incomplete : error == EILSEQ || error == E2BIG ? Outcome::Uncovered : Outcome::Unusable;
  if (left != 0 || produced == 0)
    return Outcome::Unusable;
  // Two characters from one sequence: iconv's to convert.
  return kEntryLengths.of[static_cast<unsigned char>(utf8[0])] == produced ? Outcome::Character : Outcome::Uncovered;
}

// iconv given every sequence the row covers at once must give the row's
// UTF-8 in the same order: the proof that the table repeats iconv.
bool Confirmed(iconv_t converter, const TableRow& row, int lead) {
  std::string in;
  std::string expected;
  for (int value = 0; value < 256; ++value) {
    const unsigned length = kEntryLengths.of[static_cast<unsigned char>(row.utf8[value][0])];
    if (length == 0)
      continue;
    if (lead >= 0)
      in += static_cast<char>(lead);
    in += static_cast<char>(value);
    expected.append(row.utf8[value], length);
  }
  std::string out(expected.size() + 16, '\0');
  char* from = in.data();
  std::size_t left = in.size();
  char* to = out.data();
  std::size_t room = out.size();
  const std::size_t result = ::iconv(converter, &from, &left, &to, &room);
  const bool same = result != static_cast<std::size_t>(-1) && left == 0 &&
                    std::string(out.data(), static_cast<std::size_t>(to - out.data())) == expected;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  return same;
}

} // namespace

std::unique_ptr<CharsetTable> CharsetTable::Probe(iconv_t converter) {
  auto table = std::make_unique<CharsetTable>();
  TableRow& singles = table->singles_;
  bool anyAlone = false;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    unsigned char produced = 0;
    switch (ConvertAlone(converter, &byte, 1, singles.utf8[value], produced)) {
    case Outcome::Character:
      anyAlone = true;
      break;
    case Outcome::Uncovered:
      singles.utf8[value][0] = static_cast<char>(kUncovered);
      break;
    case Outcome::Incomplete:
      singles.utf8[value][0] = static_cast<char>(kLead);
      break;
    case Outcome::Unusable:
      return nullptr;
    }
  }
  if (!anyAlone || !Confirmed(converter, singles, -1))
    return nullptr;
  for (auto& entry : table->unmade_.utf8)
    entry[0] = static_cast<char>(kUncovered);
  for (int value = 0; value < 256; ++value) {
    table->leads_[value] = static_cast<unsigned char>(singles.utf8[value][0]) == kLead;
    table->hasLeads_ = table->hasLeads_ || table->leads_[value] != 0;
    table->singleLengths_[value] = kEntryLengths.of[static_cast<unsigned char>(singles.utf8[value][0])];
    table->entryRows_[value] = table->leads_[value] ? &table->unmade_ : &table->singles_;
  }
  table->keepsAscii_ = true;
  for (int value = 0; value < 0x80; ++value)
    if (singles.utf8[value][0] != static_cast<char>(value))
      table->keepsAscii_ = false;
  return table;
}

std::unique_ptr<TableRow> CharsetTable::MakeRow(unsigned char lead, iconv_t converter) {
  auto row = std::make_unique<TableRow>();
  for (int value = 0; value < 256; ++value) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(value)};
    unsigned char produced = 0;
    if (ConvertAlone(converter, pair, 2, row->utf8[value], produced) != Outcome::Character)
      row->utf8[value][0] = static_cast<char>(kUncovered);
  }
  if (!Confirmed(converter, *row, lead))
    for (auto& entry : row->utf8)
      entry[0] = static_cast<char>(kUncovered);
  return row;
}

} // namespace Tarsel::Core::detail
