// The table path: text in blocks of 64 bytes, ASCII copied as it is where
// the charset keeps it, every other byte or pair by its entry, and what the
// table lacks converted by iconv one sequence at a time.

#include "CharsetTablePath.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ByteBits.h"

namespace Tarsel::Core::detail {

namespace {

// Longer than any sequence of a charset iconv knows.
constexpr std::size_t kLongestSequence = 16;
// Room kept for one step: an entry, or a sequence through iconv.
constexpr std::size_t kStepRoom = 64;

constexpr std::size_t kBlock = 64;
// What a block reads: its bytes, the second of a pair at its end, and the
// sixteen-byte pieces of a run of ASCII copied past the run's end.
constexpr std::size_t kBlockReads = 2 * kBlock + 2;
// What a block may write: three bytes of UTF-8 for each byte, the last
// entry's four and the copies' pieces past a run's end.
constexpr std::size_t kBlockRoom = 3 * kBlock + 2 * kBlock;
// Above this many bytes from 0x80 in a block of a single-byte charset, entry
// after entry costs less than runs of ASCII between them.
constexpr int kDenseFrom = 12;

// A run of ASCII of `length` bytes, at most a block's: copied in sixteen-byte
// pieces, the last past its end, one branch for short and long.
inline void CopyRun(char* to, const unsigned char* from, std::size_t length) {
  std::memcpy(to, from, 16);
  if (length > 16)
    std::memcpy(to + 16, from + 16, 48);
}

// An entry's four bytes, taken in one load and written in one store, and
// its length from the same word.
inline void Put(char*& to, const TableEntry& entry) {
  std::uint32_t word;
  std::memcpy(&word, &entry, sizeof word);
  std::memcpy(to, &word, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  to += word >> 24;
#else
  to += word & 0xFF;
#endif
}

// A quad's entry: its four bytes of UTF-8 copied at once, as Put does.
inline void PutQuad(char*& to, const QuadEntry& entry) {
  std::memcpy(to, entry.utf8, sizeof entry.utf8);
  to += entry.length;
}

// The leads among a block's bytes from 0x80.
inline std::uint64_t LeadBits(const CharsetTable& table, const unsigned char* block, std::uint64_t nonAscii) {
  if (table.LeadsInRanges())
    return InRangesBits(block, table.LeadRangeFirst(), table.LeadRangeLast());
  std::uint64_t leads = 0;
  for (std::uint64_t rest = nonAscii; rest != 0; rest &= rest - 1) {
    const unsigned at = static_cast<unsigned>(__builtin_ctzll(rest));
    leads |= static_cast<std::uint64_t>(table.Leads(block[at])) << at;
  }
  return leads;
}

// A block byte by byte, each by its entry: false at a byte the table lacks.
// Where the table lacks at most two bytes alone and the block has neither,
// no entry is tested.
inline bool EachByItsEntry(const CharsetTable& table, const unsigned char* block, std::size_t& at, char*& to) {
  const TableEntry* const singles = table.Singles();
  if (table.SinglesMissing() == 0 ||
      (table.SinglesMissing() <= 2 && EqualBits(block, table.SinglesMissingBytes()) == 0)) {
    for (std::size_t i = 0; i < kBlock; ++i)
      Put(to, singles[block[i]]);
    at += kBlock;
    return true;
  }
  for (std::size_t i = 0; i < kBlock; ++i) {
    const TableEntry& entry = singles[block[i]];
    if (entry.length == 0) {
      at += i;
      return false;
    }
    Put(to, entry);
  }
  at += kBlock;
  return true;
}

// How many bits are set, where the processor may have no instruction for it.
inline int BitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// Blocks from `at`, a character's first byte, while the text and the room
// last: where the charset keeps ASCII, a block without a byte from 0x80 is
// copied whole, and in any other the runs of ASCII between its characters
// are, each other character by its entry; a single-byte block with few runs
// goes byte by byte. False at a sequence the table lacks, at `at`.
bool Blocks(const CharsetTable& table, const unsigned char* bytes, std::size_t& at, std::size_t size, char*& to,
            const char* limit) {
  // Held here: the stores through `to` might be to the table, for all the compiler knows.
  const TableEntry* const singles = table.Singles();
  const unsigned rowBase = table.RowBase();
  const bool singleByte = !table.HasLeads();
  const std::unique_ptr<QuadEntry[]>* const quadBlocks = table.QuadBlocks();
  const unsigned firstLead = table.FirstLead();
  while (size - at >= kBlockReads && static_cast<std::size_t>(limit - to) >= kBlockRoom) {
    const unsigned char* const block = bytes + at;
    if (!table.KeepsAsciiButTwo()) {
      if (!EachByItsEntry(table, block, at, to))
        return false;
      continue;
    }
    // The bytes a run of ASCII ends at: from 0x80, and those it does not keep.
    const std::uint64_t nonAscii =
        table.KeepsAscii() ? NonAsciiBits(block) : NonAsciiOrBits(block, table.AsciiNotKept());
    if (nonAscii == 0) {
      std::memcpy(to, block, kBlock);
      to += kBlock;
      at += kBlock;
      continue;
    }
    if (singleByte && BitCount(nonAscii) > kDenseFrom) {
      if (!EachByItsEntry(table, block, at, to))
        return false;
      continue;
    }
    // Every lead is among those bytes: a lead does not stand for itself.
    const std::uint64_t leads = singleByte ? 0 : LeadBits(table, block, nonAscii);
    std::uint64_t starts = nonAscii & ~PairSecondBits(leads);
    std::size_t next = 0; // the byte after the last character
    for (; starts != 0; starts &= starts - 1) {
      const std::size_t first = static_cast<std::size_t>(__builtin_ctzll(starts));
      CopyRun(to, block + next, first - next);
      to += first - next;
      const unsigned lead = (leads >> first) & 1;
      const unsigned byte = block[first];
      const TableEntry& entry = singles[lead != 0 ? (byte - rowBase) << 8 | block[first + 1] : byte];
      if (entry.length == 0) {
        // A quad has its third byte among the starts, its second and
        // fourth are digits: the bytes after it are told apart as before.
        const QuadEntry* const quad = lead != 0 ? CharsetTable::QuadIn(quadBlocks, firstLead, block + first) : nullptr;
        if (quad == nullptr) {
          at += first;
          return false;
        }
        PutQuad(to, *quad);
        next = first + 4;
        if (first + 2 < kBlock)
          starts &= ~(std::uint64_t{1} << (first + 2));
        continue;
      }
      Put(to, entry);
      next = first + 1 + lead;
    }
    if (next < kBlock) {
      CopyRun(to, block + next, kBlock - next);
      to += kBlock - next;
      next = kBlock;
    }
    at += next;
  }
  return true;
}

// One character by the table, its lead's row made first if it is not:
// false where the table lacks it.
bool Step(CharsetTable& table, iconv_t converter, const unsigned char* bytes, std::size_t& at, std::size_t size,
          char*& to) {
  const unsigned char byte = bytes[at];
  if (!table.Leads(byte)) {
    const TableEntry& entry = table.Singles()[byte];
    if (entry.length == 0)
      return false;
    Put(to, entry);
    at += 1;
    return true;
  }
  if (at + 1 == size)
    return false;
  if (!table.IsRowMade(byte))
    table.MakeRow(byte, converter);
  const TableEntry& entry = table.Pair(byte, bytes[at + 1]);
  if (entry.length != 0) {
    Put(to, entry);
    at += 2;
    return true;
  }
  if (size - at < 4 || !table.IsQuadPrefix(byte, bytes[at + 1]))
    return false;
  if (!table.IsQuadBlockMade(byte, bytes[at + 1]))
    table.MakeQuadBlock(byte, bytes[at + 1], converter);
  const QuadEntry* const quad = table.Quad(bytes + at);
  if (quad == nullptr)
    return false;
  PutQuad(to, *quad);
  at += 4;
  return true;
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
  const bool inBlocks = table.KeepsAsciiButTwo() || !table.HasLeads();
  while (at < size) {
    if (static_cast<std::size_t>(limit - to) < kBlockRoom) {
      write(out, static_cast<std::size_t>(to - out));
      to = out;
    }
    if (inBlocks && Blocks(table, bytes, at, size, to, limit) && size - at >= kBlockReads)
      continue; // the room ran short
    if (at == size)
      break;
    if (static_cast<std::size_t>(limit - to) < kStepRoom) {
      write(out, static_cast<std::size_t>(to - out));
      to = out;
    }
    if (Step(table, converter, bytes, at, size, to))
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
      if (result == static_cast<std::size_t>(-1) && error == EILSEQ && taken != 0) {
        // Refused, though iconv moved past bytes (CP949 does, past a pair it
        // has no character for): it reports the refusal there, from here.
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return stop(at, false);
      }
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
