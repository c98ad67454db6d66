// Utf8FromCharset on arbitrary bytes in charsets of each kind (single-byte,
// multi-byte, stateful, Unicode), against glibc's iconv(3) given the whole
// input at once: the same text behind the mark where iconv takes the bytes,
// InvalidCharsetInput at the same offset where it refuses them, and nothing
// else. Multi-byte and single-byte charsets take the table path, UTF-8 the
// check path; for UTF-8 every check path this machine runs is also held to
// the scalar one, and what the scalar one takes to what iconv gives.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <optional>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "Iconv.h"
#include "kernels/Utf8Check.h"

namespace {

void CheckEveryUtf8CheckPath(const std::string& text) {
  using namespace Tarsel::Core::kernels;
  static const std::vector<VectorUnit> runnable = Utf8CheckPaths();
  const auto bytes = reinterpret_cast<const unsigned char*>(text.data());
  const Utf8CheckResult scalar = Utf8CheckFor(VectorUnit::None)(bytes, text.size());
  for (const VectorUnit unit : runnable) {
    const Utf8CheckResult vector = Utf8CheckFor(unit)(bytes, text.size());
    if (vector.status != scalar.status || vector.valid != scalar.valid || vector.byte != scalar.byte)
      fuzzing::Mismatch("a vector UTF-8 check differs from the scalar one");
  }
  if (scalar.status == KernelStatus::Ok && testing_support::IconvToUtf8("UTF-8", text) != text)
    fuzzing::Mismatch("the UTF-8 check takes what iconv changes or refuses");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Single-byte ones taken by table, and ones that compose letters (CP1255,
  // CP1258) and so keep to iconv; multi-byte, stateful and Unicode ones.
  static const char* const charsets[] = {"WINDOWS-1251", "ISO-8859-7", "KOI8-U",  "CP1255",      "CP1258",
                                         "SHIFT_JIS",    "GB18030",    "EUC-KR",  "ISO-2022-JP", "UTF-8",
                                         "UTF-16LE",     "UTF-16",     "UTF-32BE", "CP932",      "EUC-JP",
                                         "CP949",        "BIG5",       "CP950",   "GBK",         "BIG5-HKSCS",
                                         "EUC-JISX0213", "IBM037"};
  if (size == 0)
    return 0;
  const std::string charset = charsets[data[0] % (sizeof charsets / sizeof *charsets)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string in = fuzzing::Scratch().Write("in", text);
  const std::string out = fuzzing::ScratchDirectory() + "/out";

  if (charset == "UTF-8")
    CheckEveryUtf8CheckPath(text);

  std::optional<std::uint64_t> invalidAt;
  std::uint64_t ignored = 0;
  try {
    ignored = Tarsel::Core::CharsetEncoding::Utf8FromCharset(Tarsel::ioPath(in), Tarsel::ioPath(out), charset);
  } catch (const Tarsel::Core::InvalidCharsetInput& invalid) {
    invalidAt = invalid.byte_offset();
    if (invalid.byte_offset() > text.size())
      fuzzing::Mismatch("the offset lies past the input");
  }
  // An odd last byte of UTF-16 is ignored, as Utf8FromUtf16 ignores it.
  const testing_support::IconvOutcome iconv =
      testing_support::IconvWholeInput(charset, text.substr(0, text.size() - ignored)).value();
  const std::optional<std::string>& expected = iconv.text;
  if (expected.has_value() == invalidAt.has_value())
    fuzzing::Mismatch("iconv and the conversion disagree on whether the input is valid");
  if (invalidAt && *invalidAt != iconv.stoppedAt)
    fuzzing::Mismatch("iconv and the conversion name different offsets");
  if (expected) {
    std::string want = *expected;
    if (want.compare(0, 3, "\xEF\xBB\xBF") == 0)
      want.erase(0, 3); // the mark is written once
    if (fuzzing::ReadScratchFile(out) != "\xEF\xBB\xBF" + want)
      fuzzing::Mismatch("the output differs from iconv's");
  }
  return 0;
}
