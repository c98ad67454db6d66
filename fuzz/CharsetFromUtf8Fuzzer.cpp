// Convert from UTF-8 on arbitrary bytes to targets of each kind (the UTF-16
// encoder, UTF-32, a reverse table, a table page that composes, iconv with
// and without state), against glibc's iconv(3) given the whole input at
// once: the same bytes where iconv writes them; where it stops,
// InvalidCharsetInput at the same offset for bytes that are not UTF-8, and
// UnrepresentableCharacter there for a character the target lacks. Every
// encoder path this machine runs is also held to the scalar one.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>

#include <optional>
#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

#include "FuzzFiles.h"
#include "Iconv.h"
#include "kernels/Utf16Encode.h"

namespace {

void CheckEveryEncoderPath(const std::string& text) {
  using namespace Tarsel::Core::kernels;
  static const std::vector<VectorUnit> runnable = Utf16EncodePaths();
  const auto bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string expected(2 * text.size() + kEncoderSlack, '\0');
  std::string got(expected.size(), '\0');
  const Utf16EncodeResult scalar = EncoderFor(VectorUnit::None, ByteOrder::BigEndian)(
      bytes, text.size(), reinterpret_cast<unsigned char*>(expected.data()));
  for (const VectorUnit unit : runnable) {
    const Utf16EncodeResult vector =
        EncoderFor(unit, ByteOrder::BigEndian)(bytes, text.size(), reinterpret_cast<unsigned char*>(got.data()));
    if (vector.status != scalar.status || vector.read != scalar.read || vector.written != scalar.written ||
        got.compare(0, vector.written, expected, 0, scalar.written) != 0)
      fuzzing::Mismatch("a vector UTF-16 encoder differs from the scalar one");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const targets[] = {"UTF-16LE", "UTF-16BE",   "UTF-32LE", "WINDOWS-1251", "WINDOWS-1252",
                                        "KOI8-R",   "WINDOWS-1258", "SHIFT_JIS", "GB18030",     "ISO-2022-JP"};
  if (size == 0)
    return 0;
  const std::string to = targets[data[0] % (sizeof targets / sizeof *targets)];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckEveryEncoderPath(text);
  const std::string in = fuzzing::Scratch().Write("in", text);
  const std::string out = fuzzing::ScratchDirectory() + "/out";

  std::optional<std::uint64_t> invalidAt;
  std::optional<std::uint64_t> lackingAt;
  {
    const auto input = Tarsel::Core::DataInputFile::Create(Tarsel::ioPath(in));
    const auto output = Tarsel::Core::DataOutputFile::Create(Tarsel::ioPath(out));
    try {
      Tarsel::Core::CharsetEncoding::Convert(*input, *output, "UTF-8", to);
    } catch (const Tarsel::Core::InvalidCharsetInput& invalid) {
      invalidAt = invalid.byte_offset();
    } catch (const Tarsel::Core::UnrepresentableCharacter& lacking) {
      lackingAt = lacking.byte_offset();
    }
  }
  // A mark that begins the text is not written; iconv would write it.
  const std::size_t mark = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const testing_support::IconvOutcome iconv =
      testing_support::IconvFromUtf8WholeInput(to, text.substr(mark)).value();
  if (iconv.text.has_value() != (!invalidAt && !lackingAt))
    fuzzing::Mismatch("iconv and the conversion disagree on whether the text converts");
  if (iconv.text) {
    if (fuzzing::ReadScratchFile(out) != *iconv.text)
      fuzzing::Mismatch("the output differs from iconv's");
    return 0;
  }
  const std::uint64_t at = invalidAt ? *invalidAt : *lackingAt;
  if (at != iconv.stoppedAt + mark)
    fuzzing::Mismatch("iconv and the conversion stop at different offsets");
  // A character the target lacks is a whole character of UTF-8.
  if (lackingAt) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (!testing_support::IconvToUtf8("UTF-8", text.substr(at, length)))
      fuzzing::Mismatch("a character with no form is named where the text is not UTF-8");
  }
  return 0;
}
