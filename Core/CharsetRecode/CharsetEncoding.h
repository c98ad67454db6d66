#pragma once

#include <string>

#include <Tarsel/ioPath.h>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// Tells the encoding of text files and turns UTF-16 files into UTF-8.
// Every answer is an iconv charset name; the empty string means that no
// encoding was determined.
class CHARSETRECODE_EXPORT CharsetEncoding {
public:
  CharsetEncoding() = delete;

  static const std::string UTF8;     // "UTF-8"
  static const std::string UTF16_BE; // "UTF-16BE"
  static const std::string UTF16_LE; // "UTF-16LE"
  static const std::string UTF32_BE; // "UTF-32BE"
  static const std::string UTF32_LE; // "UTF-32LE"

  // Each mark followed by one zero byte that is not part of it: a mark is
  // sizeof less one bytes long. Never search them for the zero, the UTF-32
  // marks hold zero bytes.
  static const unsigned char UTF8_BOM[4];
  static const unsigned char UTF16_BE_BOM[3];
  static const unsigned char UTF16_LE_BOM[3];
  static const unsigned char UTF32_BE_BOM[5];
  static const unsigned char UTF32_LE_BOM[5];

  // The name of the Unicode form whose byte-order mark begins the file, or
  // the empty string. Reads at most the first 4 bytes.
  static std::string CheckForUnicode(const ioPath& path);

  // uchardet's judgement of the file's first 100 bytes; when it has none,
  // the legacy code page of the user's first preferred interface language.
  static std::string DetectCharsetEncoding(const ioPath& path);

  // uchardet's judgement of all of `data`, zero bytes included.
  static std::string DetectStringCharsetEncoding(const std::string& data);

  // The iconv name of the legacy Windows code page of the user's first
  // preferred interface language. Neither argument is consulted.
  static std::string DetectCharsetEncodingImpl(const ioPath& path, const std::string& codeset);

  // Writes `out` as UTF-8 with a byte-order mark from the UTF-16 file `in`
  // (little-endian unless it begins with FE FF), streaming. Throws
  // IOException when a write fails (with the system's reason as
  // boost::errinfo_errno, also when it shows only as the file is closed) or
  // when `out` is `in`, which is then left untouched; and
  // InvalidUtf16Sequence, a utf8::invalid_utf16, at the first unpaired
  // surrogate. `out` then keeps what was written before.
  static void Utf8FromUtf16(const ioPath& in, const ioPath& out);
};

// The default Windows code page of a language tag ("ru-RU" gives "1251"),
// "0" for a language without one, the empty string for an unknown tag. Tags
// are compared byte for byte.
CHARSETRECODE_EXPORT std::string GetDefaultWindowsCodePageForISOLanguage(const std::string& language);

} // namespace Tarsel::Core
