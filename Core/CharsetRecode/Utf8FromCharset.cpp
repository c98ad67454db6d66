// Any charset that glibc's iconv knows to UTF-8 with a byte-order mark.

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

#include "CharsetEncoding.h"
#include "CharsetErrors.h"
#include "detail/CharsetTablePath.h"
#include "detail/ConverterCache.h"
#include "detail/Utf8Validator.h"

namespace Tarsel::Core {

UnsupportedCharset::UnsupportedCharset(const std::string& charset)
    : std::invalid_argument("Cannot convert from " + charset + ": iconv has no converter for it"), charset_(charset) {}
UnsupportedCharset::~UnsupportedCharset() = default;

InvalidCharsetInput::InvalidCharsetInput(const std::string& charset, std::uint64_t byteOffset, bool incomplete)
    : std::runtime_error((incomplete ? "Incomplete " : "Invalid ") + charset + " sequence at byte " +
                         std::to_string(byteOffset) + (incomplete ? ", at the end of the input" : "")),
      charset_(charset), byteOffset_(byteOffset), incomplete_(incomplete) {}
InvalidCharsetInput::~InvalidCharsetInput() = default;

namespace {

// Names this library answers that glibc spells otherwise, each for the same
// code page: the code page table's "KOREAN" (949) and "CP943" (IBM's 943).
// The table's "CP853" and "HZ", and uchardet's "HZ-GB-2312", glibc has no
// converter for: they stay unsupported.
const char* GlibcName(const std::string& charset) {
  static const struct {
    const char* ours;
    const char* glibc;
  } names[] = {{"KOREAN", "CP949"}, {"CP943", "IBM943"}};
  for (const auto& name : names)
    if (::strcasecmp(charset.c_str(), name.ours) == 0)
      return name.glibc;
  return charset.c_str();
}

bool IsUtf8(const std::string& charset) {
  return ::strcasecmp(charset.c_str(), "UTF-8") == 0 || ::strcasecmp(charset.c_str(), "UTF8") == 0;
}

bool IsUtf16(const std::string& charset) {
  for (const char* name : {"UTF-16", "UTF-16LE", "UTF-16BE", "UCS-2", "UCS-2LE", "UCS-2BE"})
    if (::strcasecmp(charset.c_str(), name) == 0)
      return true;
  return false;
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
// mark, which is written once or not at all.
class TextWriter {
public:
  TextWriter(DataOutputFile& output, bool mark) : output_(output) {
    if (mark && output_.Write(CharsetEncoding::UTF8_BOM, 3) != 3)
      ThrowWriteFailed(output_, __LINE__);
  }

  void Write(const char* text, std::size_t length) {
    if (atStart_ && length != 0) {
      atStart_ = false;
      if (length >= 3 && std::memcmp(text, CharsetEncoding::UTF8_BOM, 3) == 0) {
        text += 3;
        length -= 3;
      }
    }
    if (output_.Write(text, length) != length)
      ThrowWriteFailed(output_, __LINE__);
  }

private:
  DataOutputFile& output_;
  bool atStart_ = true;
};

// The conversion itself, with the charset's converter already open. Three
// paths, each giving iconv's output and errors exactly: UTF-8 is checked
// and copied as it is, a chunk that fails the check going to iconv for its
// message and offset; a charset with a table is converted by it, what the
// table lacks by iconv; every other charset by iconv alone.
std::uint64_t Convert(detail::CachedConverter& cached, DataInputFile& input, DataOutputFile& output,
                      const std::string& charset, bool mark) {
  constexpr std::size_t kChunk = 64 * 1024;
  // Bytes of a sequence that a read cut: no charset iconv knows has longer.
  constexpr std::size_t kMaxCarry = 32;
  // What iconv makes of one chunk, in as few steps as the text allows.
  constexpr std::size_t kConverted = 4 * kChunk;

  const iconv_t convert = detail::Handle(cached.converter);
  TextWriter writer(output, mark);
  const auto in = std::make_unique<char[]>(kMaxCarry + kChunk);
  const auto converted = std::make_unique<char[]>(kConverted);
  const auto bytes = reinterpret_cast<const unsigned char*>(in.get());

  const bool utf8 = IsUtf8(charset);
  detail::CharsetTable* const table = utf8 ? nullptr : cached.Table();
  const detail::Utf8Check check = utf8 ? detail::BestUtf8Check() : nullptr;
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
      const std::size_t whole = delivered == 0 ? size : detail::WholeSequencesPrefix(bytes, size);
      if (check(bytes, whole)) {
        writer.Write(in.get(), whole);
        start = whole;
      }
    } else if (!iconvOnly) {
      const detail::TableStop stop = detail::ConvertByTable(*table, convert, bytes, 0, size, converted.get(), kConverted, write);
      start = stop.at;
      iconvOnly = stop.iconvFromHere;
      cached.resettable = !iconvOnly;
    }

    char* from = in.get() + start;
    std::size_t left = size - start;
    while (left != 0) {
      char* to = converted.get();
      std::size_t room = kConverted;
      const std::size_t result = ::iconv(convert, &from, &left, &to, &room);
      const int error = errno;
      writer.Write(converted.get(), kConverted - room);
      if (result != static_cast<std::size_t>(-1) || error == E2BIG)
        continue;
      if (error == EINVAL)
        break; // a sequence the read cut: the next read completes it
      throw InvalidCharsetInput(charset, position + static_cast<std::uint64_t>(from - in.get()), false);
    }
    if (delivered == 0) {
      // As in Utf8FromUtf16, a byte left over after the last UTF-16 unit
      // carries no character.
      const bool oddByte = left == 1 && IsUtf16(charset);
      if (left != 0 && !oddByte)
        throw InvalidCharsetInput(charset, position + static_cast<std::uint64_t>(from - in.get()), true);
      // A stateful charset may owe the text a last step back to its initial state.
      char* to = converted.get();
      std::size_t room = kConverted;
      ::iconv(convert, nullptr, nullptr, &to, &room);
      writer.Write(converted.get(), kConverted - room);
      output.Finish();
      return left;
    }
    if (left > kMaxCarry)
      throw InvalidCharsetInput(charset, position + static_cast<std::uint64_t>(from - in.get()), false);
    position += static_cast<std::uint64_t>(from - in.get());
    std::memmove(in.get(), from, left);
    carry = left;
  }
}

} // namespace

std::uint64_t CharsetEncoding::Utf8FromCharset(DataInputFile& input, DataOutputFile& output,
                                               const std::string& charset, bool mark) {
  const detail::ConverterLease converter(charset, &OpenConverter);
  return Convert(*converter, input, output, charset, mark);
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
  return Convert(*converter, *input, *output, charset, true);
}

} // namespace Tarsel::Core
