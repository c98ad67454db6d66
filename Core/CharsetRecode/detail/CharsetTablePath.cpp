// The table path: ASCII copied sixteen bytes at a time where the charset
// keeps it as it is, every other byte or pair looked up, and what the table
// lacks converted by iconv one sequence at a time.

#include "CharsetTablePath.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>

namespace Tarsel::Core::detail {

namespace {

// Longer than any sequence of a charset iconv knows.
constexpr std::size_t kLongestSequence = 16;
// Room kept for one step: an entry, a sequence through iconv, a run of ASCII.
constexpr std::size_t kStepRoom = 64;

bool SixteenAscii(const unsigned char* bytes) {
  std::uint64_t words[2];
  std::memcpy(words, bytes, sizeof words);
  return ((words[0] | words[1]) & 0x8080808080808080u) == 0;
}

// A single-byte charset: each byte its entry, as many as the room holds
// without a test; the next byte does not wait for this one's entry, as it
// must after a byte that may lead a pair. False at a byte the table lacks.
bool SingleBytes(const CharsetTable& table, const unsigned char* bytes, std::size_t& at, std::size_t size, char*& to,
                 const char* limit) {
  const TableRow& singles = table.Singles();
  const unsigned char* const lengths = table.SingleLengths();
  const std::size_t end =
      at + std::min(size - at, std::max<std::size_t>(1, static_cast<std::size_t>(limit - to - kStepRoom) / 4));
  for (; at < end; ++at) {
    const unsigned char byte = bytes[at];
    const unsigned length = lengths[byte];
    if (length == 0)
      return false;
    std::memcpy(to, singles.utf8[byte], 4);
    to += length;
  }
  return true;
}

// One step in a charset with lead bytes: a run of ASCII, a byte alone or a
// pair. False at a sequence the table lacks.
bool StepWithLeads(CharsetTable& table, iconv_t converter, const unsigned char* bytes, std::size_t& at,
                   std::size_t size, char*& to, const char* limit) {
  // A run of ASCII; a shorter one goes with the rest, where a branch on
  // each byte's kind would be mispredicted at every word's end.
  if (table.KeepsAscii() && at + 16 <= size && SixteenAscii(bytes + at)) {
    const char* const end = limit - kStepRoom;
    do {
      std::memcpy(to, bytes + at, 16);
      to += 16;
      at += 16;
    } while (at + 16 <= size && to + 16 <= end && SixteenAscii(bytes + at));
    return true;
  }
  // A byte alone or a pair, told apart without a branch: the entry is the
  // byte's own in the first row, or the next byte's in the lead's row.
  const unsigned char byte = bytes[at];
  if (at + 1 == size) {
    const char* const entry = table.Singles().utf8[byte];
    const unsigned length = kEntryLengths.of[static_cast<unsigned char>(entry[0])];
    std::memcpy(to, entry, 4);
    to += length;
    at += length != 0;
    return length != 0;
  }
  const unsigned lead = table.LeadsBy(byte);
  const char* const entry = table.EntryRow(byte)->utf8[bytes[at + lead]];
  if (const unsigned length = kEntryLengths.of[static_cast<unsigned char>(entry[0])]) {
    std::memcpy(to, entry, 4);
    to += length;
    at += 1 + lead;
    return true;
  }
  if (lead != 0 && !table.IsRowMade(byte)) {
    table.RowOf(byte, converter); // then this pair again
    return true;
  }
  return false;
}

} // namespace

TableStop ConvertByTable(CharsetTable& table, iconv_t converter, const unsigned char* bytes, std::size_t at,
                         std::size_t size, char* out, std::size_t room,
                         const std::function<void(const char*, std::size_t)>& write) {
  char* to = out;
  char* const limit = out + room;
  const auto stop = [&](std::size_t where, bool iconvFromHere) {
    write(out, static_cast<std::size_t>(to - out));
    return TableStop{where, iconvFromHere};
  };
  while (at < size) {
    if (static_cast<std::size_t>(limit - to) < kStepRoom) {
      write(out, static_cast<std::size_t>(to - out));
      to = out;
    }
    const bool covered = table.HasLeads() ? StepWithLeads(table, converter, bytes, at, size, to, limit)
                                          : SingleBytes(table, bytes, at, size, to, limit);
    if (covered)
      continue;
    // One sequence through iconv: the shortest run of bytes it takes whole.
    for (std::size_t n = 1;; ++n) {
      if (n > size - at)
        return stop(at, false);
      if (n > kLongestSequence)
        return stop(at, true);
      char* from = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes + at));
      std::size_t left = n;
      char* next = to;
      std::size_t nextRoom = static_cast<std::size_t>(limit - to);
      const std::size_t result = ::iconv(converter, &from, &left, &next, &nextRoom);
      const int error = errno;
      const std::size_t taken = n - left;
      if (taken != 0 || result != static_cast<std::size_t>(-1)) {
        if (next == to)
          return stop(at + taken, true); // bytes gone, nothing out: iconv's state is no longer the initial one
        to = next;
        at += taken;
        break;
      }
      if (error != EINVAL)
        return stop(at, error != EILSEQ); // refused: iconv reports it from here
    }
  }
  return stop(at, false);
}

} // namespace Tarsel::Core::detail
