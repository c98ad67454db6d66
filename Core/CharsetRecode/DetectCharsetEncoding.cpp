// The library's generic operations: the names of the Unicode forms and their
// byte-order marks with the check of a file's head for one, the detection of
// an encoding from a file's first 100 bytes, and the UTF-16 to UTF-8
// conversion with its two throw sites.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include <cstdint>
#include <cstring>
#include <locale>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/exception/errinfo_errno.hpp>
#include <uchardet.h>

#include <Tarsel/CallStack.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include "detail/LocaleCodeset.h"
#include "detail/ReusedDetector.h"
#include "kernels/Utf16Decode.h"

namespace Tarsel::Core {

// The marks.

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
  std::size_t length;
};

} // namespace

std::string CharsetEncoding::CheckForUnicode(const ioPath& path) {
  const auto stream = DataInputFile::Create(path);
  char head[4];
  const std::uint64_t delivered = stream->Read(head, sizeof head);
  return CheckStringForUnicode(std::string(head, delivered));
}

std::string CharsetEncoding::CheckStringForUnicode(const std::string& head) {
  // UTF-32LE's mark begins with UTF-16LE's: the longer one is tried first.
  static const MarkItem items[] = {
      {UTF8, UTF8_BOM, sizeof UTF8_BOM - 1},
      {UTF16_BE, UTF16_BE_BOM, sizeof UTF16_BE_BOM - 1},
      {UTF32_BE, UTF32_BE_BOM, sizeof UTF32_BE_BOM - 1},
      {UTF32_LE, UTF32_LE_BOM, sizeof UTF32_LE_BOM - 1},
      {UTF16_LE, UTF16_LE_BOM, sizeof UTF16_LE_BOM - 1},
  };
  for (const MarkItem& item : items)
    if (item.length <= head.size() && std::memcmp(head.data(), item.mark, item.length) == 0)
      return item.name;
  return {};
}

// Detection from content.

namespace {

// The default locale's name; empty when the environment names a locale that
// this machine lacks, which says nothing of the file and must not stop the
// language fallback.
std::string DefaultLocaleName() {
  try {
    return std::locale("").name();
  } catch (const std::runtime_error&) {
    return {};
  }
}

} // namespace

std::string CharsetEncoding::DetectStringCharsetEncoding(const std::string& data) {
  const detail::Detector detector(uchardet_new());
  if (!detector)
    throw std::bad_alloc();
  const int status = uchardet_handle_data(detector.get(), data.data(), data.size());
  uchardet_data_end(detector.get());
  if (status != 0)
    return {};
  return uchardet_get_charset(detector.get());
}

std::string CharsetEncoding::DetectCharsetEncoding(const ioPath& path) {
  const auto stream = DataInputFile::Create(path);
  char sample[100];
  const std::uint64_t delivered = stream->Read(sample, sizeof sample);
  std::string answer = DetectStringCharsetEncoding(std::string(sample, delivered));
  if (!answer.empty())
    return answer;
  // The stream stays held until the fallback has answered.
  return DetectCharsetEncodingImpl(path, detail::LocaleCodeset(DefaultLocaleName()));
}

// The UTF-16 to UTF-8 conversion.

// Its type information lives here, in the library, once: the conversion
// throws it where the decoder stops, and callers catch it across the
// library's boundary.
InvalidUtf16Sequence::~InvalidUtf16Sequence() = default;

namespace {

// Callers read the function text of the throw site, so it is spelled as
// the interface documents it, whatever the compiler would say.
constexpr const char* kUtf8FromUtf16Function =
    "static void Tarsel::Core::CharsetEncoding::Utf8FromUtf16(const Tarsel::ioPath &, const Tarsel::ioPath &)";
constexpr const char* kUtf8FromUtf16StreamFunction =
    "static std::uint64_t Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::Core::DataInputFile &, "
    "Tarsel::Core::DataOutputFile &, bool)";

// `error` is the system's reason for a failed write, 0 for none.
[[noreturn]] void ThrowConversionFailure(const std::string& description, int error, const char* function, int line) {
  IOException exception;
  exception << ErrorDescription(description);
  if (error != 0)
    exception << boost::errinfo_errno(error);
  exception << ErrorCallStack(GetCallStack());
  ThrowAt(exception, function, __FILE__, line);
}

std::string WriteFailed(const ioPath& out) { return "Write '" + out.utf8string() + "' failed"; }

using kernels::ByteOrder;

// How a conversion from UTF-16 tells its failures: by the output's name and
// the operation's own function text.
struct Utf16Conversion {
  std::string out;
  const char* function;
  // The text decoded before an invalid sequence is written too, as iconv
  // writes it; without, a chunk in which decoding fails is not written.
  bool writesTextBeforeInvalid;
};

void WriteUtf8Mark(DataOutputFile& output, const Utf16Conversion& conversion) {
  if (output.Write(CharsetEncoding::UTF8_BOM, sizeof CharsetEncoding::UTF8_BOM - 1) !=
      sizeof CharsetEncoding::UTF8_BOM - 1)
    ThrowConversionFailure(WriteFailed(ioPath(conversion.out)), output.WriteError(), conversion.function, __LINE__);
}

void CommitChunk(DataOutputFile& output, std::size_t length, const Utf16Conversion& conversion) {
  if (output.Commit(length) != length)
    ThrowConversionFailure(WriteFailed(ioPath(conversion.out)), output.WriteError(), conversion.function, __LINE__);
}

// Decodes the rest of `input`, whose byte `start` of the file it now stands
// on, and writes its UTF-8 form chunk by chunk, each decoded straight into
// the output's buffer. Returns how many bytes at the end carried no unit: 1
// for a lone odd byte, else 0.
std::uint64_t DecodeUtf16(DataInputFile& input, DataOutputFile& output, ByteOrder order, std::uint64_t start,
                          const Utf16Conversion& conversion) {
  constexpr std::size_t kChunk = 4096;
  // Bytes held back from one read for the next: a lead surrogate whose trail
  // unit has not come yet, and an odd byte.
  constexpr std::size_t kMaxCarry = 3;
  static_assert(3 * ((kMaxCarry + kChunk) / 2) + kernels::kDecoderSlack <= DataOutputFile::kMaxWindow);

  const auto buffer = std::make_unique<unsigned char[]>(kMaxCarry + kChunk);
  const auto holdsBackLastUnit = order == ByteOrder::LittleEndian ? &kernels::HoldsBackLastUnit<ByteOrder::LittleEndian>
                                                                  : &kernels::HoldsBackLastUnit<ByteOrder::BigEndian>;
  const kernels::Utf16Decoder decode = kernels::ChosenDecoder(order);

  std::size_t carry = 0;
  std::uint64_t position = start; // of the buffer's first byte in the file
  for (;;) {
    const std::uint64_t delivered = input.Read(buffer.get() + carry, kChunk);
    const std::size_t bytes = carry + static_cast<std::size_t>(delivered);
    std::size_t units = bytes / 2;
    if (delivered != 0 && holdsBackLastUnit(buffer.get(), units))
      --units;
    if (delivered == 0 && units == 0)
      return carry; // the input is done, and a lone odd byte carries no unit

    // Every unit takes at most three bytes, and the decoder may scribble
    // past the end of what it writes. Nothing of the window reaches the file
    // before the Commit: a chunk that fails to decode is not written.
    const auto window = output.Window(3 * units + kernels::kDecoderSlack);
    char* const chunk = reinterpret_cast<char*>(window.data);
    const kernels::Utf16DecodeResult decoded = decode(buffer.get(), units, chunk);
    if (decoded.status != kernels::KernelStatus::Ok) {
      // The window holds the text of all before the sequence.
      if (conversion.writesTextBeforeInvalid)
        CommitChunk(output, decoded.written, conversion);
      throw InvalidUtf16Sequence(decoded.unit, position + 2 * decoded.units, position);
    }
    CommitChunk(output, decoded.written, conversion);

    carry = bytes - 2 * units;
    position += 2 * units;
    std::memmove(buffer.get(), buffer.get() + 2 * units, carry);
    if (delivered == 0)
      return carry;
  }
}

} // namespace

void CharsetEncoding::Utf8FromUtf16(const ioPath& in, const ioPath& out) {
  const Utf16Conversion conversion{out.utf8string(), kUtf8FromUtf16Function, false};
  const auto input = DataInputFile::Create(in);
  // Opened, not yet emptied: whatever the paths say by now, the open files
  // tell whether the output is the input, and it is emptied only when not.
  const auto output = DataOutputFile::Open(out);
  if (output->Identity() == input->Identity())
    ThrowConversionFailure("Cannot convert '" + in.utf8string() + "' onto itself", 0, kUtf8FromUtf16Function, __LINE__);
  output->Empty();

  WriteUtf8Mark(*output, conversion);

  ByteOrder order = ByteOrder::LittleEndian;
  std::uint64_t start = 0;
  unsigned char head[2];
  if (input->Read(head, 2) == 2) {
    if (std::memcmp(head, UTF16_LE_BOM, 2) == 0) {
      start = 2;
    } else if (std::memcmp(head, UTF16_BE_BOM, 2) == 0) {
      start = 2;
      order = ByteOrder::BigEndian;
    }
  }
  input->Seek(start);
  DecodeUtf16(*input, *output, order, start, conversion);
  // Buffered bytes and errors that the system reports only at close show
  // here, not as a success.
  output->Finish();
}

std::uint64_t CharsetEncoding::Utf8FromUtf16(DataInputFile& input, DataOutputFile& output, bool mark) {
  const Utf16Conversion conversion{output.Destination().utf8string(), kUtf8FromUtf16StreamFunction, true};
  if (mark)
    WriteUtf8Mark(output, conversion);
  // The stream may be a pipe: the mark is looked at, then read past.
  const std::string head = input.Peek(2);
  ByteOrder order = ByteOrder::LittleEndian;
  std::uint64_t start = 0;
  if (head.size() == 2 && (std::memcmp(head.data(), UTF16_LE_BOM, 2) == 0 || std::memcmp(head.data(), UTF16_BE_BOM, 2) == 0)) {
    order = std::memcmp(head.data(), UTF16_BE_BOM, 2) == 0 ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
    unsigned char skipped[2];
    start = input.Read(skipped, 2);
  }
  const std::uint64_t ignored = DecodeUtf16(input, output, order, start, conversion);
  output.Finish();
  return ignored;
}

} // namespace Tarsel::Core
