#pragma once

#include <iconv.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarsel::Core::detail {

// One character's UTF-8, as iconv gives it for a byte alone or a pair, and
// its length in the last byte: the path copies all four bytes at once and
// moves on by the length, with no lookup between. Length 0: the table does
// not cover the sequence (invalid, longer, or more UTF-8 than three bytes),
// and iconv converts it.
struct TableEntry {
  char utf8[3];
  unsigned char length;
};
static_assert(sizeof(TableEntry) == 4, "an entry is copied as four bytes");

// The same for a sequence of four bytes, whose character may be one of
// four bytes of UTF-8 too: the four copied at once, the length after them.
struct QuadEntry {
  char utf8[4];
  unsigned char length;
  char unused[3];
};
static_assert(sizeof(QuadEntry) == 8, "an entry is eight bytes");

// A charset's text by table: each byte that stands alone for a character,
// and each two-byte sequence, with its UTF-8 as iconv gives it. Made
// through iconv and proved against it before use: the entries of the single
// bytes at once, then the row of each lead byte when text first has it, so
// that a small file pays only for the leads it uses. What the table does
// not cover (invalid bytes, longer sequences) is left to iconv itself.
class CharsetTable {
public:
  // The table of the charset that `converter` converts from, or none when
  // the charset is not one for a table: a byte alone that gives nothing at
  // once (a shift, a letter held back to compose), a converter that holds
  // text back, no byte that stands alone, or a row that iconv does not
  // confirm. `converter` is in its initial state before and after.
  static std::unique_ptr<CharsetTable> Probe(iconv_t converter);

  // The entry of each byte alone (a lead byte's covers nothing), then the
  // rows of the leads: where PairIndex is.
  const TableEntry* Singles() const { return entries_.get(); }

  // Every ASCII byte stands for itself (not so in EBCDIC, for one).
  bool KeepsAscii() const { return keepsAscii_; }
  // Every ASCII byte but at most two stands for itself (SHIFT_JIS has its
  // yen sign and overline in place of the backslash and the tilde); those
  // two, or a byte from 0x80 in place of each that is not.
  bool KeepsAsciiButTwo() const { return keepsAsciiButTwo_; }
  const unsigned char* AsciiNotKept() const { return asciiNotKept_; }
  // Some byte leads a longer sequence: the charset is not single-byte.
  bool HasLeads() const { return hasLeads_; }
  bool Leads(unsigned char byte) const { return (leadBits_[byte >> 6] >> (byte & 63)) & 1; }

  // How many bytes alone the table lacks (leads among them), and the first
  // two of them.
  int SinglesMissing() const { return singlesMissing_; }
  const unsigned char* SinglesMissingBytes() const { return singlesMissingBytes_; }

  // The lead bytes as at most two ranges of bytes from 0x80 up, which a
  // vector compares at once; false where they are not.
  bool LeadsInRanges() const { return leadsInRanges_; }
  const unsigned char* LeadRangeFirst() const { return leadRangeFirst_; }
  const unsigned char* LeadRangeLast() const { return leadRangeLast_; }

  // The entry of a pair, `lead` one of Leads; it covers nothing while the
  // lead's row is not made.
  const TableEntry& Pair(unsigned char lead, unsigned char trail) const { return entries_[PairIndex(lead, trail)]; }
  std::size_t PairIndex(unsigned char lead, unsigned char trail) const {
    return static_cast<std::size_t>(lead - RowBase()) << 8 | trail;
  }
  // A lead less this is its row's number among the entries, from 1.
  unsigned RowBase() const { return firstLead_ - 1; }
  bool IsRowMade(unsigned char lead) const { return (madeBits_[lead >> 6] >> (lead & 63)) & 1; }
  // Makes the row of `lead` through `converter`, which must be in its
  // initial state and is left in it. A row that iconv does not confirm
  // covers nothing.
  void MakeRow(unsigned char lead, iconv_t converter);

  // Sequences of four bytes whose second and fourth are digits, GB18030's:
  // a lead and a digit that iconv finds incomplete as a pair begin some,
  // their third byte a lead again. Their entries are made in blocks, one
  // for each lead and digit that text has, as rows are.
  bool IsQuadPrefix(unsigned char lead, unsigned char second) const {
    return !quadBlocks_.empty() && static_cast<unsigned>(second - '0') < 10 &&
           (quadPrefixes_[lead - firstLead_] >> (second - '0') & 1) != 0;
  }
  bool IsQuadBlockMade(unsigned char lead, unsigned char second) const {
    return quadBlocks_[QuadBlockIndex(lead, second)] != nullptr;
  }
  // Makes the block of `lead` and `second`, one of IsQuadPrefix, through
  // `converter`, in its initial state before and after. A block that iconv
  // does not confirm covers nothing.
  void MakeQuadBlock(unsigned char lead, unsigned char second, iconv_t converter);
  // The entry of the four bytes at `bytes`, the first a lead: none where no
  // block of theirs is made or the block does not cover them.
  const QuadEntry* Quad(const unsigned char* bytes) const { return QuadIn(QuadBlocks(), firstLead_, bytes); }
  // The same from the blocks and the first lead, which a caller that
  // stores through a char pointer holds apart: none while no row has found
  // a quad.
  const std::unique_ptr<QuadEntry[]>* QuadBlocks() const { return quadBlocks_.empty() ? nullptr : quadBlocks_.data(); }
  unsigned FirstLead() const { return firstLead_; }
  static const QuadEntry* QuadIn(const std::unique_ptr<QuadEntry[]>* blocks, unsigned firstLead,
                                 const unsigned char* bytes) {
    const unsigned second = bytes[1] - '0';
    const unsigned fourth = bytes[3] - '0';
    if (blocks == nullptr || second >= 10 || fourth >= 10)
      return nullptr;
    const QuadEntry* const block = blocks[(bytes[0] - firstLead) * 10 + second].get();
    if (block == nullptr)
      return nullptr;
    const QuadEntry& entry = block[static_cast<unsigned>(bytes[2]) << 4 | fourth];
    return entry.length != 0 ? &entry : nullptr;
  }

private:
  std::size_t QuadBlockIndex(unsigned char lead, unsigned char second) const {
    return static_cast<std::size_t>(lead - firstLead_) * 10 + (second - '0');
  }

  // 256 entries for the bytes alone, then as many for each lead from
  // firstLead_ to the last.
  std::unique_ptr<TableEntry[]> entries_;
  unsigned firstLead_ = 0;
  unsigned rows_ = 0; // of the leads from firstLead_ to the last
  bool keepsAscii_ = false;
  bool keepsAsciiButTwo_ = false;
  unsigned char asciiNotKept_[2] = {0x80, 0x80};
  int singlesMissing_ = 0;
  unsigned char singlesMissingBytes_[2] = {};
  bool hasLeads_ = false;
  bool leadsInRanges_ = false;
  unsigned char leadRangeFirst_[2] = {};
  unsigned char leadRangeLast_[2] = {};
  std::uint64_t leadBits_[4] = {};
  std::uint64_t madeBits_[4] = {};
  // For each lead from firstLead_, the digits that begin quads after it
  // (bit 0 for '0'), as its row found them; and the blocks, ten a lead,
  // each of 16 entries for each third byte, those made. Empty while no
  // row has found a quad.
  std::vector<std::uint16_t> quadPrefixes_;
  std::vector<std::unique_ptr<QuadEntry[]>> quadBlocks_;
};

} // namespace Tarsel::Core::detail
