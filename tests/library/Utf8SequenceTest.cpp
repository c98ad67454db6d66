// The one reader of a UTF-8 sequence and the one ASCII scan that the check,
// the input scan and the tool's text share: each boundary of the
// well-formed ranges, and a non-ASCII byte at each place in a word.

#include <string>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"
#include "kernels/AsciiScan.h"
#include "kernels/Utf8Sequence.h"

using Tarsel::Core::kernels::AsciiPrefix;
using Tarsel::Core::kernels::KernelStatus;
using Tarsel::Core::kernels::ReadUtf8Sequence;
using Tarsel::Core::kernels::Utf8Sequence;
using testing_support::Hex;

namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

} // namespace

TEST(Utf8Sequence, ReadsEachBoundaryOfTheWellFormedRanges) {
  struct Case {
    std::string bytes;
    KernelStatus status;
    std::size_t length;
    char32_t character;
    unsigned char byte;
  };
  constexpr KernelStatus ok = KernelStatus::Ok, invalid = KernelStatus::InvalidSequence, cut = KernelStatus::CutAtEnd;
  const Case cases[] = {
      {"A", ok, 1, U'A', 0},
      {std::string(1, '\0'), ok, 1, 0, 0},
      {"\x7F", ok, 1, 0x7F, 0},
      {"\xC2\x80", ok, 2, 0x80, 0},
      {"\xDF\xBF", ok, 2, 0x7FF, 0},
      {"\xE0\xA0\x80", ok, 3, 0x800, 0},
      {"\xED\x9F\xBF", ok, 3, 0xD7FF, 0},
      {"\xEE\x80\x80", ok, 3, 0xE000, 0},
      {"\xEF\xBF\xBF", ok, 3, 0xFFFF, 0},
      {"\xF0\x90\x80\x80", ok, 4, 0x10000, 0},
      {"\xF4\x8F\xBF\xBF", ok, 4, 0x10FFFF, 0},
      {"\xC3\xA9 and more", ok, 2, 0xE9, 0},
      // A byte that begins no sequence: continuation bytes, the overlong
      // leads C0 and C1, and what would lie past U+10FFFF.
      {"\x80", invalid, 0, 0, 0x80},
      {"\xBF\x80", invalid, 0, 0, 0xBF},
      {"\xC0\x80", invalid, 0, 0, 0xC0},
      {"\xC1\xBF", invalid, 0, 0, 0xC1},
      {"\xF5\x80\x80\x80", invalid, 0, 0, 0xF5},
      {"\xFF", invalid, 0, 0, 0xFF},
      // The second byte's range after E0, ED, F0 and F4: overlong forms,
      // surrogates, past U+10FFFF; then a later byte that is no continuation.
      {"\xE0\x9F\xBF", invalid, 0, 0, 0x9F},
      {"\xED\xA0\x80", invalid, 0, 0, 0xA0},
      {"\xF0\x8F\xBF\xBF", invalid, 0, 0, 0x8F},
      {"\xF4\x90\x80\x80", invalid, 0, 0, 0x90},
      {"\xC3(", invalid, 0, 0, '('},
      {"\xE2\x82(", invalid, 0, 0, '('},
      {"\xF0\x9F\x98\xC3", invalid, 0, 0, 0xC3},
      // The end cuts a sequence well formed so far; not one broken already.
      {"\xC3", cut, 0, 0, 0xC3},
      {"\xE2\x82", cut, 0, 0, 0xE2},
      {"\xF0\x9F\x98", cut, 0, 0, 0xF0},
      {"\xE0\x80", invalid, 0, 0, 0x80},
  };
  for (const Case& c : cases) {
    const Utf8Sequence read = ReadUtf8Sequence(Bytes(c.bytes), c.bytes.size());
    EXPECT_EQ(read.status, c.status) << Hex(c.bytes);
    if (c.status == ok) {
      EXPECT_EQ(read.length, c.length) << Hex(c.bytes);
      EXPECT_EQ(read.character, c.character) << Hex(c.bytes);
    } else {
      EXPECT_EQ(read.byte, c.byte) << Hex(c.bytes);
    }
  }
}

TEST(AsciiScan, StopsAtTheFirstByteFrom0x80WhereverItStands) {
  // Every place in and across the words of a buffer, and each length, so
  // that the word's byte order and the tail after the last word both count.
  for (std::size_t size = 0; size <= 27; ++size) {
    EXPECT_EQ(AsciiPrefix(Bytes(std::string(size, 'a')), size), size) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, '\x7F');
      text[at] = '\x80';
      text.back() = at + 1 == size ? '\x80' : '\xFF';
      EXPECT_EQ(AsciiPrefix(Bytes(text), size), at) << "size " << size << ", at " << at;
    }
  }
}
