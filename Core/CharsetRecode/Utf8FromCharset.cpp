// Any charset to UTF-8: the one conversion, and its older forms.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <boost/current_function.hpp>
#include <boost/exception/errinfo_errno.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>
#include "decision/CharsetRegistry.h"
#include "detail/CharsetTablePath.h"
#include "detail/ConverterCache.h"
#include "detail/Declarations.h"
#include "detail/UninitializedBytes.h"
#include "kernels/KernelDispatch.h"
#include "kernels/Utf8Check.h"

namespace Tarsel::Core {

UnsupportedCharset::UnsupportedCharset(const std::string& charset, Direction direction)
    : std::invalid_argument((direction == Direction::From ? "Cannot convert from " : "Cannot convert to ") + charset +
                            ": iconv has no converter for it"),
      charset_(charset), direction_(direction) {}
UnsupportedCharset::~UnsupportedCharset() = default;

InvalidCharsetInput::InvalidCharsetInput(const std::string& charset, std::uint64_t byteOffset, bool incomplete)
    : std::runtime_error((incomplete ? "Incomplete " : "Invalid ") + charset + " sequence at byte " +
                         std::to_string(byteOffset) + (incomplete ? ", at the end of the input" : "")),
      charset_(charset), byteOffset_(byteOffset), incomplete_(incomplete) {}
InvalidCharsetInput::~InvalidCharsetInput() = default;

UndecidedCharset::UndecidedCharset(std::uint64_t byteOffset, const std::string& reason)
    : std::runtime_error("the text from byte " + std::to_string(byteOffset) + ": " + reason),
      byteOffset_(byteOffset), reason_(reason) {}
UndecidedCharset::~UndecidedCharset() = default;

namespace {

using decision::GlibcName;
using decision::IsUtf16;
using decision::IsUtf8;

// The Unicode form `charset` names, or null.
const char* FormOf(const std::string& charset) {
  const decision::UnicodeForm* form = decision::FindUnicodeForm(charset);
  return form == nullptr ? nullptr : form->name;
}

using detail::Converter;

Converter OpenConverter(const std::string& charset) {
  // A name with a zero byte in it would be another name to iconv, and an
  // empty one its locale's charset: here it means that none was determined.
  // A slash begins iconv's suffixes ("//TRANSLIT", "//IGNORE"), which
  // change what a conversion does, and "/" or "//" alone are the locale's
  // charset again: no charset's name has one.
  const bool named = !charset.empty() && std::strlen(charset.c_str()) == charset.size() &&
                     charset.find('/') == std::string::npos;
  const iconv_t converter = named ? ::iconv_open("UTF-8", GlibcName(charset)) : iconv_t(-1);
  if (converter == iconv_t(-1)) {
    if (errno == ENOMEM)
      throw std::bad_alloc();
    throw UnsupportedCharset(charset);
  }
  return Converter(converter);
}

[[noreturn]] void ThrowWriteFailed(const DataOutputFile& output, int line) {
  IOException exception;
  exception << ErrorDescription("Write '" + output.Destination().utf8string() + "' failed");
  if (output.WriteError() != 0)
    exception << boost::errinfo_errno(output.WriteError());
  exception << ErrorCallStack(GetCallStack());
  ThrowAt(exception, BOOST_CURRENT_FUNCTION, __FILE__, line);
}

// Writes converted text, less the U+FEFF that may begin it: that is the
// mark, which is written once or not at all. Where declarations are to
// follow the conversion, the head of the text is held until it is long
// enough to judge them by, or the text ends.
class TextWriter {
public:
  TextWriter(DataOutputFile& output, bool mark, bool rewriteDeclarations, ConversionResult& result)
      : output_(output), holdingHead_(rewriteDeclarations), result_(result) {
    if (mark)
      Put(reinterpret_cast<const char*>(CharsetEncoding::UTF8_BOM), 3);
  }

  void Write(const char* text, std::size_t length) {
    if (atStart_ && length != 0) {
      atStart_ = false;
      if (length >= 3 && std::memcmp(text, CharsetEncoding::UTF8_BOM, 3) == 0) {
        text += 3;
        length -= 3;
      }
    }
    if (holdingHead_) {
      const std::size_t taken = std::min(length, detail::kDeclarationsWithin - head_.size());
      head_.append(text, taken);
      text += taken;
      length -= taken;
      if (head_.size() < detail::kDeclarationsWithin)
        return;
      WriteHead(false);
    }
    Put(text, length);
  }

  // What is held of the head, written: `whole` when the text ends with it.
  void WriteHead(bool whole) {
    if (!holdingHead_)
      return;
    holdingHead_ = false;
    const auto declarations = detail::FindDeclarations(head_, whole);
    for (const detail::Declaration& declaration : declarations)
      if (!detail::NamesUtf8(declaration.charset))
        result_.declarations.push_back({detail::DeclarationKindName(declaration.kind), declaration.charset});
    const std::string head = detail::DeclaringUtf8(head_, declarations);
    Put(head.data(), head.size());
  }

private:
  void Put(const char* text, std::size_t length) {
    if (output_.Write(text, length) != length)
      ThrowWriteFailed(output_, __LINE__);
  }

  DataOutputFile& output_;
  bool atStart_ = true;
  bool holdingHead_;
  std::string head_;
  ConversionResult& result_;
};

// The conversion itself, with the charset's converter already open. Three
// paths, each giving iconv's output and errors exactly: UTF-8 is checked
// and copied as it is, iconv taking over where the check stops, for its
// message and offset; a charset with a table is converted by it, what the
// table lacks by iconv; every other charset by iconv alone.
std::uint64_t Convert(detail::CachedConverter& cached, DataInputFile& input, DataOutputFile& output,
                      const std::string& charset, const ConversionOptions& options, ConversionResult& result) {
  constexpr std::size_t kChunk = 64 * 1024;
  // Bytes of a sequence that a read cut: no charset iconv knows has longer.
  constexpr std::size_t kMaxCarry = 32;
  // What iconv makes of one chunk, in as few steps as the text allows.
  constexpr std::size_t kConverted = 4 * kChunk;

  const iconv_t convert = detail::Handle(cached.converter);
  TextWriter writer(output, options.mark, !options.keepDeclarations, result);
  // The text before an invalid sequence is written, its head too.
  const auto invalid = [&writer, &charset](std::uint64_t at, bool incomplete) {
    writer.WriteHead(false);
    return InvalidCharsetInput(charset, at, incomplete);
  };
  const auto in = detail::UninitializedBytes(kMaxCarry + kChunk);
  // A small file's text takes a buffer of its size's order: one of the
  // whole size would be mapped, touched and unmapped for a few bytes.
  const FileStatus& status = input.StatusAtOpen();
  const std::size_t convertedSize =
      status.IsRegular() && status.size < kChunk / 4 ? kConverted / 16 : kConverted;
  const auto converted = detail::UninitializedBytes(convertedSize);
  const auto bytes = reinterpret_cast<const unsigned char*>(in.get());

  const bool utf8 = IsUtf8(charset);
  detail::CharsetTable* const table = utf8 ? nullptr : cached.Table();
  const kernels::Utf8Check check = utf8 ? kernels::ChosenUtf8Check() : nullptr;
  if (utf8)
    result.kernelPath = kernels::PathName(kernels::Kernel::Utf8Check);
  const auto write = [&writer](const char* text, std::size_t length) { writer.Write(text, length); };

  std::uint64_t position = 0; // of in[0] in the input
  std::size_t carry = 0;
  bool iconvOnly = !utf8 && table == nullptr;
  cached.resettable = !iconvOnly;
  for (;;) {
    const std::uint64_t delivered = input.Read(in.get() + carry, kChunk);
    const std::size_t size = carry + static_cast<std::size_t>(delivered);
    std::size_t start = 0; // where iconv takes over
    if (utf8) {
      // A sequence the read cut waits for the next; at the end it is
      // incomplete, and iconv says so.
      // What is well-formed is copied; iconv takes over where it stops,
      // for its message and offset, or for the forms only it takes.
      const std::size_t whole = delivered == 0 ? size : kernels::WholeSequencesPrefix(bytes, size);
      start = check(bytes, whole).valid;
      writer.Write(in.get(), start);
    } else if (!iconvOnly) {
      const detail::TableStop stop = detail::ConvertByTable(*table, convert, bytes, 0, size, converted.get(), convertedSize, write);
      start = stop.at;
      iconvOnly = stop.iconvFromHere;
      cached.resettable = !iconvOnly;
    }

    char* from = in.get() + start;
    std::size_t left = size - start;
    while (left != 0) {
      char* to = converted.get();
      std::size_t room = convertedSize;
      const std::size_t result = ::iconv(convert, &from, &left, &to, &room);
      const int error = errno;
      writer.Write(converted.get(), convertedSize - room);
      if (result != static_cast<std::size_t>(-1) || error == E2BIG)
        continue;
      if (error == EINVAL)
        break; // a sequence the read cut: the next read completes it
      throw invalid(position + static_cast<std::uint64_t>(from - in.get()), false);
    }
    if (delivered == 0) {
      // As in Utf8FromUtf16, a byte left over after the last UTF-16 unit
      // carries no character.
      const bool oddByte = left == 1 && IsUtf16(charset);
      if (left != 0 && !oddByte)
        throw invalid(position + static_cast<std::uint64_t>(from - in.get()), true);
      // A stateful charset may owe the text a last step back to its initial state.
      char* to = converted.get();
      std::size_t room = convertedSize;
      ::iconv(convert, nullptr, nullptr, &to, &room);
      writer.Write(converted.get(), convertedSize - room);
      writer.WriteHead(true);
      output.Finish();
      return left;
    }
    if (left > kMaxCarry)
      throw invalid(position + static_cast<std::uint64_t>(from - in.get()), false);
    position += static_cast<std::uint64_t>(from - in.get());
    std::memmove(in.get(), from, left);
    carry = left;
  }
}

// The library's UTF-16 decoder takes the mark's byte order, else
// little-endian, and skips the mark. Whether it reads `input` in `charset`
// exactly as iconv does: the same text, the same offsets.
bool DecoderReadsAsIconv(DataInputFile& input, const std::string& charset) {
  const std::string head = input.Peek(4);
  const bool little = head.compare(0, 2, "\xFF\xFE") == 0;
  const bool big = head.compare(0, 2, "\xFE\xFF") == 0;
  const char* form = FormOf(charset);
  if (form == nullptr)
    return false;
  if (std::strcmp(form, "UTF-16LE") == 0)
    return !big;
  if (std::strcmp(form, "UTF-16BE") == 0)
    return big;
  // iconv's UTF-16 takes the mark as the decoder does and defaults to
  // big-endian; after it, a second mark would be dropped as the mark of
  // the text, where the decoder keeps it.
  if (std::strcmp(form, "UTF-16") == 0)
    return (little || big) && head.compare(2, 2, head, 0, 2) != 0;
  return false;
}

// Whether the head of UTF-16 text, as the decoder reads it, declares a
// charset other than UTF-8: the declarations are ASCII, which each unit
// below 0x80 is.
bool Utf16HeadDeclares(DataInputFile& input) {
  constexpr std::size_t kHead = 2 + 2 * detail::kDeclarationsWithin;
  const std::string bytes = input.Peek(kHead);
  const bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
  const std::size_t first = big || bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
  std::string ascii;
  for (std::size_t at = first; at + 1 < bytes.size(); at += 2) {
    const auto high = static_cast<unsigned char>(bytes[big ? at : at + 1]);
    const auto low = static_cast<unsigned char>(bytes[big ? at + 1 : at]);
    ascii += high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80';
  }
  const auto declarations = detail::FindDeclarations(ascii, bytes.size() < kHead);
  return std::any_of(declarations.begin(), declarations.end(),
                     [](const detail::Declaration& declaration) { return !detail::NamesUtf8(declaration.charset); });
}

// UTF-16 through the decoder, its failures told as iconv tells them: a lead
// surrogate that the input ends after (an odd byte aside) is an incomplete
// sequence.
std::uint64_t DecodedUtf16(DataInputFile& input, DataOutputFile& output, const std::string& charset, bool mark) {
  try {
    return CharsetEncoding::Utf8FromUtf16(input, output, mark);
  } catch (const InvalidUtf16Sequence& invalid) {
    const std::uint16_t unit = invalid.utf16_word();
    const bool atTheEnd = unit >= 0xD800 && unit <= 0xDBFF && input.Peek(1).empty() &&
                          input.Position() - invalid.byte_offset() <= 3;
    throw InvalidCharsetInput(charset, invalid.byte_offset(), atTheEnd);
  }
}

} // namespace

bool CharsetEncoding::ConvertsFrom(const std::string& charset) {
  try {
    const detail::ConverterLease converter(charset, &OpenConverter);
    return true;
  } catch (const UnsupportedCharset&) {
    return false; // the answer asked for
  }
}

ConversionResult CharsetEncoding::ConvertToUtf8(DataInputFile& input, DataOutputFile& output, const std::string& charset,
                                                const ConversionOptions& options) {
  ConversionResult result;
  const std::uint64_t written = output.Accepted();
  const std::uint64_t start = input.Position();
  // A head that declares its charset goes through the writer that rewrites
  // it; UTF-16 rarely has one.
  if (DecoderReadsAsIconv(input, charset) && (options.keepDeclarations || !Utf16HeadDeclares(input))) {
    result.bytesLeftOut = DecodedUtf16(input, output, charset, options.mark);
    result.kernelPath = kernels::PathName(kernels::Kernel::Utf16Decode);
  } else {
    const detail::ConverterLease converter(charset, &OpenConverter);
    result.bytesLeftOut = Core::Convert(*converter, input, output, charset, options, result);
  }
  result.bytesWritten = output.Accepted() - written;
  result.bytesRead = input.Position() - start;
  return result;
}

ConversionResult CharsetEncoding::ConvertToUtf8(DataInputFile& input, DataOutputFile& output,
                                                const CharsetDecision& decision, const ConversionOptions& options) {
  if (!decision.asciiSoFar)
    return ConvertToUtf8(input, output, decision.charset == "ASCII" ? UTF8 : decision.charset, options);
  // ASCII reads the same in every charset a decision answers but the
  // seven-bit ones, which it has seen none of: it goes on through as it
  // comes, held in no more than a step, until the text begins.
  constexpr std::uint64_t kStep = 64 * 1024;
  ConversionResult result;
  const std::uint64_t written = output.Accepted();
  const std::uint64_t start = input.Position();
  TextWriter writer(output, options.mark, !options.keepDeclarations, result);
  for (;;) {
    const std::string ahead = input.Peek(kStep);
    const std::size_t ascii = static_cast<std::size_t>(
        std::find_if(ahead.begin(), ahead.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) -
        ahead.begin());
    if (ascii != 0) {
      writer.Write(ahead.data(), ascii);
      std::string skipped(ascii, '\0');
      input.Read(skipped.data(), ascii);
    }
    if (ahead.empty()) {
      writer.WriteHead(true);
      output.Finish();
      break;
    }
    if (ascii == ahead.size())
      continue;
    writer.WriteHead(false);
    const CharsetDecision rest = DecideCharset(input);
    if (!rest.Answered())
      throw UndecidedCharset(input.Position() - start, rest.reason);
    ConversionOptions restOptions;
    restOptions.keepDeclarations = true; // the text's head, if it has one, lay before
    const ConversionResult converted =
        ConvertToUtf8(input, output, rest.charset == "ASCII" ? UTF8 : rest.charset, restOptions);
    result.bytesLeftOut = converted.bytesLeftOut;
    break;
  }
  result.bytesWritten = output.Accepted() - written;
  result.bytesRead = input.Position() - start;
  return result;
}

std::uint64_t CharsetEncoding::Utf8FromCharset(DataInputFile& input, DataOutputFile& output,
                                               const std::string& charset, bool mark) {
  const detail::ConverterLease converter(charset, &OpenConverter);
  ConversionOptions options;
  options.mark = mark;
  options.keepDeclarations = true;
  ConversionResult result;
  return Core::Convert(*converter, input, output, charset, options, result);
}

std::uint64_t CharsetEncoding::Utf8FromCharset(const ioPath& in, const ioPath& out, const std::string& charset) {
  const detail::ConverterLease converter(charset, &OpenConverter); // before any file is touched
  const auto input = DataInputFile::Create(in);
  const auto output = DataOutputFile::Open(out);
  if (output->Identity() == input->Identity()) {
    IOException exception;
    exception << ErrorDescription("Cannot convert '" + in.utf8string() + "' onto itself")
              << ErrorCallStack(GetCallStack());
    TARSEL_THROW(exception);
  }
  output->Empty();
  ConversionOptions options;
  options.mark = true;
  options.keepDeclarations = true;
  ConversionResult result;
  return Core::Convert(*converter, *input, *output, charset, options, result);
}

} // namespace Tarsel::Core
