#pragma once

#include <iconv.h>

#include <array>
#include <memory>

namespace Tarsel::Core::detail {

// The UTF-8 of each byte after one lead (or of each byte alone, for the
// table's first row): one character, whose first byte tells its length.
// A first byte no UTF-8 has marks the rest: kUncovered, which iconv
// converts, and in the first row kLead, a byte that leads a longer one.
struct TableRow {
  char utf8[256][4];
};

inline constexpr unsigned char kUncovered = 0xFF;
inline constexpr unsigned char kLead = 0xFE;

// The length of a table entry from its first byte; 0 for the two marks.
struct EntryLengths {
  unsigned char of[256];
};
constexpr EntryLengths MakeEntryLengths() {
  EntryLengths lengths{};
  for (int first = 0; first < 256; ++first)
    lengths.of[first] = first < 0x80 ? 1 : first < 0xC0 ? 0 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : first < 0xF8 ? 4 : 0;
  return lengths;
}
inline constexpr EntryLengths kEntryLengths = MakeEntryLengths();

// A charset's text by table: each byte that stands alone for a character,
// and each two-byte sequence, with its UTF-8 as iconv gives it. Made
// through iconv and proved against it before use: one row for the single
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

  const TableRow& Singles() const { return singles_; }

  // Every ASCII byte stands for itself (not so in EBCDIC, for one).
  bool KeepsAscii() const { return keepsAscii_; }

  // The row of a lead byte, made on first use through `converter`, which
  // must be in its initial state and is left in it. A row that iconv does
  // not confirm covers nothing.
  const TableRow& RowOf(unsigned char lead, iconv_t converter) {
    if (!rows_[lead]) {
      rows_[lead] = MakeRow(lead, converter);
      entryRows_[lead] = rows_[lead].get();
    }
    return *rows_[lead];
  }

  // For each byte, the row its entry is in: the first row for a byte alone,
  // the lead's row for a lead (whose entry is that of the byte after it),
  // or, while that row is not made, one that covers nothing.
  const TableRow* EntryRow(unsigned char byte) const { return entryRows_[byte]; }
  // 1 for a lead byte, else 0: how many bytes after it the entry's index is.
  unsigned LeadsBy(unsigned char byte) const { return leads_[byte]; }
  bool IsRowMade(unsigned char lead) const { return rows_[lead] != nullptr; }
  // The length of each byte's entry in the first row, 0 for a mark: the
  // single-byte path reads it apart from the entry, and does not wait for it.
  const unsigned char* SingleLengths() const { return singleLengths_; }
  // Some byte leads a longer sequence: the charset is not single-byte.
  bool HasLeads() const { return hasLeads_; }

private:
  static std::unique_ptr<TableRow> MakeRow(unsigned char lead, iconv_t converter);

  TableRow singles_;
  TableRow unmade_;
  bool keepsAscii_ = false;
  bool hasLeads_ = false;
  std::array<std::unique_ptr<TableRow>, 256> rows_;
  std::array<const TableRow*, 256> entryRows_{};
  unsigned char leads_[256] = {};
  unsigned char singleLengths_[256] = {};
};

} // namespace Tarsel::Core::detail
