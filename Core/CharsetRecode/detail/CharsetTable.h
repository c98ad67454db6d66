#pragma once

#include <iconv.h>

#include <cstdint>
#include <memory>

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

private:
  // 256 entries for the bytes alone, then as many for each lead from
  // firstLead_ to the last.
  std::unique_ptr<TableEntry[]> entries_;
  unsigned firstLead_ = 0;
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
};

} // namespace Tarsel::Core::detail
