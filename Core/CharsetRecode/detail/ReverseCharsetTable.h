#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarsel::Core::detail {

// The bytes a single-byte charset writes characters as, from the generated
// entries: a lookup for every character of the Basic Multilingual Plane,
// made once in a process and proved against iconv before its first use.
// A character it lacks is one iconv writes as more than a byte, or not at
// all: the conversion asks iconv.
class ReverseCharsetTable {
public:
  // The table of `charset` (a registry name, in any case), or none: a
  // charset that has no entries, or whose entries this machine's iconv
  // does not confirm. Safe from any thread.
  static const ReverseCharsetTable* For(const std::string& charset);

  // The byte of `character`, or -1.
  int ByteOf(char32_t character) const {
    if (character >= 0x10000)
      return -1;
    const std::uint16_t entry = pages_[character >> 8][character & 0xFF];
    return entry == 0 ? -1 : entry & 0xFF;
  }

  // The entry of a character of the Basic Multilingual Plane: 0x100 with
  // its byte, or 0 where the table lacks it.
  std::uint16_t Entry(std::uint16_t character) const {
    return character < kLow ? low_[character] : pages_[character >> 8][character & 0xFF];
  }

  // The 128 characters from WindowBase (a multiple of 128 below 0x800)
  // that the table has most entries among, as Entry gives them: a vector
  // looks them up at once.
  unsigned WindowBase() const { return windowBase_; }
  const std::uint16_t* Window() const { return low_ + windowBase_; }

  // Every ASCII character is written as its own byte.
  bool KeepsAscii() const { return keepsAscii_; }

private:
  ReverseCharsetTable() = default;

  // The characters of one or two bytes of UTF-8 (the alphabets of the
  // single-byte pages), in one lookup.
  static constexpr unsigned kLow = 0x800;
  alignas(64) std::uint16_t low_[kLow] = {};
  unsigned windowBase_ = 0x80;
  // Each entry 0x100 with the byte, or 0: none. The pages without an entry
  // share one empty page.
  const std::uint16_t* pages_[256] = {};
  std::vector<std::unique_ptr<std::uint16_t[]>> storage_;
  bool keepsAscii_ = false;

  friend struct ReverseCharsetTableMaker;
};

} // namespace Tarsel::Core::detail
