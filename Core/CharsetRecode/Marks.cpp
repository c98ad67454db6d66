// The names of the Unicode forms, their byte-order marks, and the check of a
// file's head for one.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <Tarsel/Core/DataInputFile.h>

namespace Tarsel::Core {

// These strings are constructed during static initialization, so initializers in other source
// files must not rely on them, nor call CheckStringForUnicode, whose table copies them.
const std::string CharsetEncoding::UTF8 = "UTF-8";
const std::string CharsetEncoding::UTF16_BE = "UTF-16BE";
const std::string CharsetEncoding::UTF16_LE = "UTF-16LE";
const std::string CharsetEncoding::UTF32_BE = "UTF-32BE";
const std::string CharsetEncoding::UTF32_LE = "UTF-32LE";

const unsigned char CharsetEncoding::UTF8_BOM[4] = {0xEF, 0xBB, 0xBF, 0x00};
const unsigned char CharsetEncoding::UTF16_BE_BOM[3] = {0xFE, 0xFF, 0x00};
const unsigned char CharsetEncoding::UTF16_LE_BOM[3] = {0xFF, 0xFE, 0x00};
const unsigned char CharsetEncoding::UTF32_BE_BOM[5] = {0x00, 0x00, 0xFE, 0xFF, 0x00};
const unsigned char CharsetEncoding::UTF32_LE_BOM[5] = {0xFF, 0xFE, 0x00, 0x00, 0x00};

namespace {

struct MarkItem {
  std::string name;
  const unsigned char* mark;
  // Stored because the pointer has lost the array's size, and strlen cannot recover it: for the
  // UTF-32BE mark it would give 0.
  std::size_t length;
};

} // namespace

// A file shorter than four bytes delivers fewer; only those are passed on, never the unset rest of
// the buffer.
std::string CharsetEncoding::CheckForUnicode(const ioPath& path) {
  const auto stream = DataInputFile::Create(path);
  char head[4];
  const std::uint64_t delivered = stream->Read(head, sizeof head);
  return CheckStringForUnicode(std::string(head, delivered));
}

// Also serves DecideCharset, which passes peeked bytes. FF FE 41 00 gives UTF-16LE, FF FE 00 00
// gives UTF-32LE.
std::string CharsetEncoding::CheckStringForUnicode(const std::string& head) {
  // UTF-32LE's mark begins with UTF-16LE's: the longer one is tried first.
  static const MarkItem items[] = {
      {UTF8, UTF8_BOM, sizeof UTF8_BOM - 1},
      {UTF16_BE, UTF16_BE_BOM, sizeof UTF16_BE_BOM - 1},
      {UTF32_BE, UTF32_BE_BOM, sizeof UTF32_BE_BOM - 1},
      {UTF32_LE, UTF32_LE_BOM, sizeof UTF32_LE_BOM - 1},
      {UTF16_LE, UTF16_LE_BOM, sizeof UTF16_LE_BOM - 1},
  };
  // The length test comes first, so that memcmp never reads past a short head.
  for (const MarkItem& item : items)
    if (item.length <= head.size() && std::memcmp(head.data(), item.mark, item.length) == 0)
      return item.name;
  return {};
}

} // namespace Tarsel::Core
