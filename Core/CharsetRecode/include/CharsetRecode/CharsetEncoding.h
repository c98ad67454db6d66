#pragma once

#include <cstdint>
#include <string>

#include <Tarsel/ioPath.h>

#include <CharsetRecode/CharsetConversion.h>
#include <CharsetRecode/CharsetDecision.h>
#include <CharsetRecode/ConversionChoice.h>
#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

class DataInputFile;
class DataOutputFile;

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

  // The same for bytes already in memory: the first of them, up to 4.
  static std::string CheckStringForUnicode(const std::string& head);

  // uchardet's judgement of the file's first 100 bytes; when it has none,
  // the legacy code page of the user's first preferred interface language.
  static std::string DetectCharsetEncoding(const ioPath& path);

  // uchardet's judgement of all of `data`, zero bytes included.
  static std::string DetectStringCharsetEncoding(const std::string& data);

  // The charset to read `input` as, decided once and shown with its
  // evidence: a byte-order mark, an empty input, or the content, weighed by
  // language models over every candidate charset, from its first non-ASCII
  // byte on (options.sampleSize bytes of it). A regular file is looked
  // through whole without moving the stream (ReadAt); any other input
  // through Peek, so that the stream still delivers every byte. A reading
  // that is not plausible text, or that does not lead every reading of other
  // text by the margin, is no answer: the decision then says why.
  // Exceptions of the stream pass through.
  static CharsetDecision DecideCharset(DataInputFile& input, const DecisionOptions& options = DecisionOptions());

  // The language fallback: the iconv name of the legacy Windows code page of
  // the user's first preferred interface language, or the empty string for a
  // language without one.
  static std::string UserLanguageCharset();

  // The same answer, the fallback by its older name. Neither argument is
  // consulted.
  static std::string DetectCharsetEncodingImpl(const ioPath& path, const std::string& codeset);

  // Writes `out` as UTF-8 with a byte-order mark from the UTF-16 file `in`
  // (little-endian unless it begins with FE FF), streaming. Throws
  // IOException when a write fails (with the system's reason as
  // boost::errinfo_errno, also when it shows only as the file is closed) or
  // when `out` is `in`, which is then left untouched; and
  // InvalidUtf16Sequence, a utf8::invalid_utf16, at the first unpaired
  // surrogate. `out` then keeps what was written before.
  static void Utf8FromUtf16(const ioPath& in, const ioPath& out);

  // The same from an open stream, from where it stands (offsets count from
  // there; standard input will do), to an open one, which it finishes; a
  // mark at the head of the input (FF FE or FE FF) is looked at without a
  // seek. Unlike the path form, the text before an invalid sequence is
  // written too. Without `mark`, the UTF-8 has no byte-order mark at all.
  // Returns how many bytes at the end carried no unit: 1 for an odd length.
  static std::uint64_t Utf8FromUtf16(DataInputFile& input, DataOutputFile& output, bool mark = true);

  // Writes `out` as UTF-8 with a byte-order mark from the file `in` in
  // `charset`, through glibc's iconv, streaming: any name iconv knows, and
  // every name this library answers ("KOREAN" included). A mark at the head
  // of the input (U+FEFF) is not written twice. Throws UnsupportedCharset
  // when the charset cannot be converted; InvalidCharsetInput where the
  // input is not text in it, `out` then holding the text before that;
  // IOException as Utf8FromUtf16 does, `in` being left untouched when it is
  // `out`. Returns how many bytes at the end carried no character: 1 for
  // UTF-16 input of an odd length, whose last byte is ignored as
  // Utf8FromUtf16 ignores it; 0 otherwise.
  static std::uint64_t Utf8FromCharset(const ioPath& in, const ioPath& out, const std::string& charset);

  // The same from an open stream, from where it stands (offsets count from
  // there), to an open one, which it finishes. Without `mark`, the UTF-8 has
  // no byte-order mark at all.
  static std::uint64_t Utf8FromCharset(DataInputFile& input, DataOutputFile& output, const std::string& charset,
                                       bool mark = true);

  // The one conversion of an input in any charset to UTF-8, from an open
  // stream, from where it stands, to an open one, which it finishes: any
  // name iconv knows and every name this library answers, each through the
  // fastest path that reads it exactly as iconv does (UTF-16 through the
  // library's own decoder, UTF-8 checked and copied, a charset with a table
  // by the table). Its failures are one per fault, whatever the path:
  // UnsupportedCharset before anything is written; InvalidCharsetInput at
  // the first byte that is not text in `charset`, invalid UTF-16 too, the
  // output then holding the text before it; IOException when a write fails.
  // Whether ConvertToUtf8 reads `charset`: any name iconv has a converter
  // for, and every name this library answers.
  static bool ConvertsFrom(const std::string& charset);

  // The paths the conversions' kernels take in this process, fixed by the
  // processor's features or forced by CHARSETRECODE_PATH: "UTF-16 decoder
  // ssse3, UTF-8 check avx2".
  static std::string KernelPaths();

  static ConversionResult ConvertToUtf8(DataInputFile& input, DataOutputFile& output, const std::string& charset,
                                        const ConversionOptions& options = ConversionOptions());

  // Any charset to any other, from an open stream, from where it stands, to
  // an open one, which it finishes, streaming in bounded memory: `from` as
  // ConvertToUtf8 reads it (to UTF-8, that conversion itself), `to` any
  // name iconv writes and every name this library answers, each through
  // the fastest path that writes what iconv writes: UTF-16 by the
  // library's encoder, UTF-32 by itself, a single-byte charset of the
  // registry by its table, any other by iconv. A mark the text begins with
  // is not text: it is written only as options.unicodeMark says. A
  // character `to` has no form for fails the conversion
  // (UnrepresentableCharacter, with its line and offset), or is replaced
  // or left out, and counted, as options.unrepresentable says. Failures as
  // ConvertToUtf8's, and UnsupportedCharset (To) for a target iconv cannot
  // write; the output holds the text before the fault. Declarations are
  // rewritten only to UTF-8.
  static ConversionResult Convert(DataInputFile& input, DataOutputFile& output, const std::string& from,
                                  const std::string& to, const ConversionOptions& options = ConversionOptions());

  // Whether Convert writes `charset`.
  static bool ConvertsTo(const std::string& charset);

  // The same by a decision of the input: its charset ("ASCII" is read as
  // UTF-8). Where the decision saw only the ASCII beginning of a stream
  // that goes on (`asciiSoFar`), that ASCII passes through as it comes, its
  // declarations rewritten as any head's, and the rest is decided where its
  // first non-ASCII byte stands, then converted; UndecidedCharset when that
  // rest has no answer, the output then holding the ASCII before it.
  static ConversionResult ConvertToUtf8(DataInputFile& input, DataOutputFile& output, const CharsetDecision& decision,
                                        const ConversionOptions& options = ConversionOptions());

  // How to read `input` to convert it to UTF-8: the one policy of every
  // caller. Without `from`, the decision over all of it; binary data and no
  // answer are refusals. `from` names the charset of the inputs that need
  // converting: a byte-order mark still names its Unicode form, a file that
  // is UTF-8 by its content stays UTF-8 (unless options.rereadUtf8), binary
  // data is still no text (for a byte-oriented charset), and no other guess
  // from the content overrides it. It is checked, at the cost of its own
  // reading alone: where it reads the text as no language, every charset is
  // weighed, and when another reads it confidently the input is refused with
  // both named (unless options.force). ASCII is read as UTF-8. Throws
  // UnsupportedCharset for a `from` that nothing converts, and what the
  // stream throws; the stream is not moved.
  static ConversionChoice ChooseConversion(DataInputFile& input, const std::string& from,
                                           const ChoiceOptions& options = ChoiceOptions());

  // The conversion `choice` chose, which must convert.
  static ConversionResult ConvertToUtf8(DataInputFile& input, DataOutputFile& output, const ConversionChoice& choice,
                                        const ConversionOptions& options = ConversionOptions());
};

// The default Windows code page of a language tag ("ru-RU" gives "1251"),
// "0" for a language without one, the empty string for an unknown tag. Tags
// are compared byte for byte.
CHARSETRECODE_EXPORT std::string GetDefaultWindowsCodePageForISOLanguage(const std::string& language);

} // namespace Tarsel::Core
