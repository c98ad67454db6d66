// Making a charset's table through iconv, and proving it.

#include "CharsetTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace Tarsel::Core::detail {

namespace {

// The length of the UTF-8 character that `first` begins; 0 for a byte that
// begins none.
unsigned Utf8Length(unsigned char first) {
  return first < 0x80 ? 1 : first < 0xC0 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF8 ? 4 : 0;
}

// Uncovered: invalid, or more UTF-8 than a table entry holds.
enum class Outcome { Character, Uncovered, Incomplete, Unusable };

// Converts `length` bytes alone from the initial state into `entry` and
// brings the converter back to it. A Character is taken whole, gives one
// character at once and leaves nothing held back.
template <typename Entry>
Outcome ConvertAlone(iconv_t converter, const char* bytes, std::size_t length, Entry& entry) {
  char utf8[5];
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
  const auto produced = static_cast<unsigned>(sizeof utf8 - room);
  entry = Entry{};
  if (heldBack)
    return Outcome::Unusable;
  if (result == static_cast<std::size_t>(-1))
    return error == EINVAL ? Outcome::Incomplete : error == EILSEQ || error == E2BIG ? Outcome::Uncovered : Outcome::Unusable;
  if (left != 0 || produced == 0)
    return Outcome::Unusable;
  // Two characters from one sequence, or four bytes of UTF-8: iconv's to convert.
  if (Utf8Length(static_cast<unsigned char>(utf8[0])) != produced || produced > sizeof entry.utf8)
    return Outcome::Uncovered;
  std::memcpy(entry.utf8, utf8, produced);
  entry.length = static_cast<unsigned char>(produced);
  return Outcome::Character;
}

// iconv given the sequences at once must give `expected`: the proof that
// the entries repeat iconv.
bool Confirmed(iconv_t converter, std::string in, const std::string& expected) {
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

// The same for the 256 entries of the bytes alone (`lead` -1) or of a
// lead's row: every sequence they cover, in order.
bool Confirmed(iconv_t converter, const TableEntry* entries, int lead) {
  std::string in;
  std::string expected;
  for (int value = 0; value < 256; ++value) {
    if (entries[value].length == 0)
      continue;
    if (lead >= 0)
      in += static_cast<char>(lead);
    in += static_cast<char>(value);
    expected.append(entries[value].utf8, entries[value].length);
  }
  return Confirmed(converter, std::move(in), expected);
}

// Whether the bytes set in `bits` are those of at most two ranges, all from
// 0x80 up, and which.
bool AsTwoRanges(const std::uint64_t (&bits)[4], unsigned char (&first)[2], unsigned char (&last)[2]) {
  const auto has = [&bits](int byte) { return byte < 256 && ((bits[byte >> 6] >> (byte & 63)) & 1) != 0; };
  int ranges = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (!has(byte) || (byte > 0 && has(byte - 1)))
      continue;
    if (byte < 0x80 || ranges == 2)
      return false;
    int end = byte;
    while (has(end + 1))
      ++end;
    first[ranges] = static_cast<unsigned char>(byte);
    last[ranges] = static_cast<unsigned char>(end);
    ++ranges;
  }
  if (ranges == 1) {
    first[1] = first[0];
    last[1] = last[0];
  }
  return ranges != 0;
}

} // namespace

std::unique_ptr<CharsetTable> CharsetTable::Probe(iconv_t converter) {
  auto table = std::make_unique<CharsetTable>();
  TableEntry singles[256];
  bool anyAlone = false;
  int firstLead = 256;
  int lastLead = -1;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    switch (ConvertAlone(converter, &byte, 1, singles[value])) {
    case Outcome::Character:
      anyAlone = true;
      break;
    case Outcome::Uncovered:
      break;
    case Outcome::Incomplete:
      table->leadBits_[value >> 6] |= std::uint64_t{1} << (value & 63);
      firstLead = std::min(firstLead, value);
      lastLead = value;
      break;
    case Outcome::Unusable:
      return nullptr;
    }
  }
  if (!anyAlone || !Confirmed(converter, singles, -1))
    return nullptr;
  table->hasLeads_ = lastLead >= 0;
  // Rows for the leads all at once, made when text has them.
  const std::size_t rows = table->hasLeads_ ? static_cast<std::size_t>(lastLead - firstLead + 1) : 0;
  table->entries_ = std::make_unique<TableEntry[]>((1 + rows) << 8);
  std::copy(singles, singles + 256, table->entries_.get());
  if (table->hasLeads_) {
    table->firstLead_ = static_cast<unsigned>(firstLead);
    table->rows_ = static_cast<unsigned>(rows);
    table->leadsInRanges_ = AsTwoRanges(table->leadBits_, table->leadRangeFirst_, table->leadRangeLast_);
  }
  for (int value = 0; value < 256; ++value)
    if (singles[value].length == 0) {
      if (table->singlesMissing_ < 2)
        table->singlesMissingBytes_[table->singlesMissing_] = static_cast<unsigned char>(value);
      ++table->singlesMissing_;
    }
  int notKept = 0;
  for (int value = 0; value < 0x80; ++value)
    if (singles[value].length != 1 || singles[value].utf8[0] != static_cast<char>(value)) {
      if (notKept < 2)
        table->asciiNotKept_[notKept] = static_cast<unsigned char>(value);
      ++notKept;
    }
  table->keepsAscii_ = notKept == 0;
  table->keepsAsciiButTwo_ = notKept <= 2;
  return table;
}

void CharsetTable::MakeRow(unsigned char lead, iconv_t converter) {
  TableEntry* const row = &entries_[PairIndex(lead, 0)];
  std::uint16_t quadPrefixes = 0;
  for (int value = 0; value < 256; ++value) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(value)};
    const Outcome outcome = ConvertAlone(converter, pair, 2, row[value]);
    if (outcome == Outcome::Incomplete && value >= '0' && value <= '9')
      quadPrefixes = static_cast<std::uint16_t>(quadPrefixes | 1u << (value - '0'));
    if (outcome != Outcome::Character)
      row[value] = TableEntry{};
  }
  if (quadPrefixes != 0) {
    if (quadBlocks_.empty()) {
      const std::size_t leads = static_cast<std::size_t>(rows_);
      quadPrefixes_.assign(leads, 0);
      quadBlocks_.resize(leads * 10);
    }
    quadPrefixes_[lead - firstLead_] = quadPrefixes;
  }
  if (!Confirmed(converter, row, lead))
    std::fill(row, row + 256, TableEntry{});
  madeBits_[lead >> 6] |= std::uint64_t{1} << (lead & 63);
}

} // namespace Tarsel::Core::detail

namespace Tarsel::Core::detail {

void CharsetTable::MakeQuadBlock(unsigned char lead, unsigned char second, iconv_t converter) {
  auto block = std::make_unique<QuadEntry[]>(256 * 16);
  std::string in;
  std::string expected;
  for (int third = 0; third < 256; ++third) {
    if (!Leads(static_cast<unsigned char>(third)))
      continue;
    for (int fourth = '0'; fourth <= '9'; ++fourth) {
      const char quad[4] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                            static_cast<char>(fourth)};
      QuadEntry& entry = block[third << 4 | (fourth - '0')];
      if (ConvertAlone(converter, quad, 4, entry) != Outcome::Character) {
        entry = QuadEntry{};
        continue;
      }
      in.append(quad, 4);
      expected.append(entry.utf8, entry.length);
    }
  }
  if (!Confirmed(converter, std::move(in), expected))
    std::fill(block.get(), block.get() + 256 * 16, QuadEntry{});
  quadBlocks_[QuadBlockIndex(lead, second)] = std::move(block);
}

} // namespace Tarsel::Core::detail
