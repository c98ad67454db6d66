#pragma once

#include <iconv.h>

#include <array>
#include <memory>

namespace Tarsel::Core::detail {

// The UTF-8 of each byte after one lead (or of each byte alone, for the
// table's first row); length 0: the table does not cover it, iconv does.
struct TableRow {
  char utf8[256][4];
  unsigned char length[256];
};

// A charset's text by table: each byte that stands alone for a character,
// and each two-byte sequence, with its UTF-8 as iconv gives it. Made
// through iconv and proved against it before use: one row for the single
// bytes at once, then the row of each lead byte when text first has it, so
// that a small file pays only for the leads it uses. What the table does
// not cover (invalid bytes, longer sequences) is left to iconv itself.
class CharsetTable {
public:
  // In the first row, the length of a byte that leads a longer sequence.
  static constexpr unsigned char kLead = 0xFF;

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
    if (!rows_[lead])
      rows_[lead] = MakeRow(lead, converter);
    return *rows_[lead];
  }

private:
  static std::unique_ptr<TableRow> MakeRow(unsigned char lead, iconv_t converter);

  TableRow singles_;
  bool keepsAscii_ = false;
  std::array<std::unique_ptr<TableRow>, 256> rows_;
};

} // namespace Tarsel::Core::detail
