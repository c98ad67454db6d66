// The reverse tables made from their generated entries, and proved.

#include "ReverseCharsetTable.h"

#include <iconv.h>
#include <strings.h>

#include <cstring>
#include <mutex>

#include "IconvConverter.h"
#include "ReverseCharsetTables.h"
#include "kernels/Utf8Sequence.h"

namespace Tarsel::Core::detail {

namespace {

// iconv given every character of the entries at once must write their
// bytes in the same order: the proof that the entries repeat iconv here.
bool Confirmed(const ReverseCharsetTableData& data) {
  // The converter runs from UTF-8 to the charset, the direction the entries describe. A charset
  // this iconv can't open counts as unconfirmed, so it gets no table.
  const iconv_t opened = ::iconv_open(data.charset, "UTF-8");
  if (opened == iconv_t(-1))
    return false;
  const Converter converter(opened);
  std::string text;
  std::string expected;
  for (std::size_t i = data.first; i < data.first + data.count; ++i) {
    kernels::AppendUtf8Sequence(text, kReverseCharsetEntries[i].character);
    expected += static_cast<char>(kReverseCharsetEntries[i].byte);
  }
  // The 16 spare bytes leave room for output longer than expected, which the comparison below then
  // rejects.
  std::string out(expected.size() + 16, '\0');
  char* from = text.data();
  std::size_t left = text.size();
  char* to = out.data();
  std::size_t room = out.size();
  // The second call, without input, flushes what iconv still holds and moves `to`, so closing
  // bytes also count in the comparison.
  const bool converted = ::iconv(Handle(converter), &from, &left, &to, &room) != static_cast<std::size_t>(-1) &&
                         left == 0 && ::iconv(Handle(converter), nullptr, nullptr, &to, &room) == 0;
  return converted && std::string(out.data(), static_cast<std::size_t>(to - out.data())) == expected;
}

} // namespace

struct ReverseCharsetTableMaker {
  static std::unique_ptr<ReverseCharsetTable> Make(const ReverseCharsetTableData& data) {
    if (data.count == 0 || !Confirmed(data))
      return nullptr;
    std::unique_ptr<ReverseCharsetTable> table(new ReverseCharsetTable);
    // With every page pointing at these zeros first, ByteOf and Entry can follow any page pointer
    // without a null check. Static, as the table keeps the pointers.
    static const std::uint16_t kEmpty[256] = {};
    for (auto& page : table->pages_)
      page = kEmpty;
    // Writable pointers to the pages made so far, since `pages_` holds them as const.
    std::uint16_t* pages[256] = {};
    for (std::size_t i = data.first; i < data.first + data.count; ++i) {
      const ReverseCharsetEntry& entry = kReverseCharsetEntries[i];
      if (entry.character >= 0x10000)
        continue; // asked of iconv, as no single-byte page of glibc has one
      const unsigned number = entry.character >> 8;
      if (pages[number] == nullptr) {
        table->storage_.emplace_back(new std::uint16_t[256]());
        pages[number] = table->storage_.back().get();
        table->pages_[number] = pages[number];
      }
      // The 0x100 tells a character written as byte 0 from a missing one. A character U+0416 with
      // byte 0xC6 is stored as 0x1C6 in page 0x04 at 0x16.
      pages[number][entry.character & 0xFF] = static_cast<std::uint16_t>(0x100 | entry.byte);
      if (entry.character < ReverseCharsetTable::kLow)
        table->low_[entry.character] = static_cast<std::uint16_t>(0x100 | entry.byte);
    }
    // The strict comparison keeps the lowest of equally full windows, and 0x80 if all are empty.
    // Steps of 128 entries (256 bytes) keep the window on the 64-byte alignment that TableWriter's
    // aligned loads need.
    unsigned most = 0;
    for (unsigned base = 0x80; base < ReverseCharsetTable::kLow; base += 128) {
      unsigned entries = 0;
      for (unsigned c = base; c < base + 128; ++c)
        entries += table->low_[c] != 0;
      if (entries > most) {
        most = entries;
        table->windowBase_ = base;
      }
    }
    table->keepsAscii_ = true;
    // One missing or different ASCII character clears the flag, as TableWriter's vector path
    // copies ASCII units without looking them up.
    for (char32_t c = 0; c < 0x80; ++c)
      if (table->ByteOf(c) != static_cast<int>(c))
        table->keepsAscii_ = false;
    return table;
  }
};

const ReverseCharsetTable* ReverseCharsetTable::For(const std::string& charset) {
  constexpr std::size_t kMost = 64;
  static_assert(kMost >= 52, "room for every single-byte charset of the registry");
  static std::once_flag made[kMost];
  static std::unique_ptr<ReverseCharsetTable> tables[kMost];
  for (std::size_t i = 0; i < kReverseCharsetTableCount && i < kMost; ++i) {
    if (::strcasecmp(charset.c_str(), kReverseCharsetTables[i].charset) != 0)
      continue;
    // A null result is kept too, so a charset that failed its proof is not tried again. Concurrent
    // callers wait here until the table is complete.
    std::call_once(made[i], [i] { tables[i] = ReverseCharsetTableMaker::Make(kReverseCharsetTables[i]); });
    return tables[i].get();
  }
  return nullptr;
}

} // namespace Tarsel::Core::detail
