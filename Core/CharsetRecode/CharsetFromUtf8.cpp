// Any charset to any other: the text read as UTF-8 (the input itself, or
// iconv's UTF-8 of it), then written in the target by its writer.

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include "decision/CharsetRegistry.h"
#include "detail/Declarations.h"
#include "detail/TargetDeclarations.h"
#include "detail/IconvConverter.h"
#include "detail/TargetWriters.h"
#include "detail/UninitializedBytes.h"
#include "kernels/Utf8Check.h"
#include "kernels/Utf8Sequence.h"

namespace Tarsel::Core {

namespace {

std::string Utf8Of(char32_t c) {
  std::string out;
  kernels::AppendUtf8Sequence(out, c);
  return out;
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

} // namespace

UnrepresentableCharacter::UnrepresentableCharacter(const std::string& charset, char32_t codePoint, std::uint64_t line,
                                                   std::uint64_t byteOffset)
    : std::runtime_error("'" + Utf8Of(codePoint) + "' (" + CodePointName(codePoint) + ") at line " +
                         std::to_string(line) + ", byte " + std::to_string(byteOffset) + " has no form in " + charset),
      charset_(charset), codePoint_(codePoint), line_(line), byteOffset_(byteOffset) {}
UnrepresentableCharacter::~UnrepresentableCharacter() = default;

namespace {

using detail::TargetWriter;
using detail::WriterStop;

constexpr std::size_t kChunk = 64 * 1024;
// Bytes of a sequence that a read cut: no charset iconv knows has longer.
constexpr std::size_t kMaxCarry = 32;
constexpr std::size_t kConverted = 4 * kChunk;

using decision::IsUtf16;
using decision::IsUtf8;

detail::Converter OpenReading(const std::string& charset) {
  const bool named = !charset.empty() && std::strlen(charset.c_str()) == charset.size() &&
                     charset.find('/') == std::string::npos;
  const iconv_t converter = named ? ::iconv_open("UTF-8", decision::GlibcName(charset)) : iconv_t(-1);
  if (converter == iconv_t(-1)) {
    if (errno == ENOMEM)
      throw std::bad_alloc();
    throw UnsupportedCharset(charset);
  }
  return detail::Converter(converter);
}

// Counted in every step of a conversion that may have to name a line:
// sixteen bytes at a time where the machine has SSE2, which every x86-64 has.
std::uint64_t LineFeeds(const unsigned char* text, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    // Line feeds are few: one step for each.
    for (auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))); feeds != 0;
         feeds &= feeds - 1)
      ++count;
  }
#endif
  return count + static_cast<std::uint64_t>(std::count(text + at, text + size, '\n'));
}

// The text handed to the writer, its mark left out (a U+FEFF that begins
// it: the writer writes its own, or none), the names of its head's
// declarations replaced by the target's, and the line feeds counted where
// a refusal must say its line. Offsets it returns are those of the text
// as given: a name is ASCII, and no refusal falls within one.
class TextFeed {
public:
  TextFeed(TargetWriter& writer, bool countLines, std::vector<detail::DeclarationRewrite> rewrites = {})
      : writer_(writer), countLines_(countLines), rewrites_(std::move(rewrites)) {}

  // `text` as far as the writer takes it; where it stops, `at` of `text`.
  WriterStop Feed(const unsigned char* text, std::size_t size) {
    std::size_t skip = 0;
    if (atStart_ && size != 0) {
      atStart_ = false;
      if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        skip = 3;
    }
    WriterStop stop = Write(text, size, skip);
    if (stop.kind == WriterStop::Kind::NoForm)
      line_ = lineFeeds_ + LineFeeds(text, stop.at) + 1;
    else if (countLines_)
      lineFeeds_ += LineFeeds(text, stop.kind == WriterStop::Kind::None ? size : stop.at);
    fed_ += stop.kind == WriterStop::Kind::None ? size : stop.at;
    return stop;
  }

  // The line of the character the last Feed stopped at.
  std::uint64_t Line() const { return line_; }
  // Whether the text has not begun: its first bytes may be the mark.
  bool AtStart() const { return atStart_; }

private:
  // From `at` of `text` on, a declaration's name at a time.
  WriterStop Write(const unsigned char* text, std::size_t size, std::size_t at) {
    while (at < size) {
      if (nameLeft_ != 0) { // the old name, left out
        const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(nameLeft_, size - at));
        nameLeft_ -= taken;
        at += taken;
        continue;
      }
      std::size_t end = size;
      const bool nameHere = next_ < rewrites_.size() && rewrites_[next_].offset < fed_ + size;
      if (nameHere)
        end = std::max<std::size_t>(at, static_cast<std::size_t>(rewrites_[next_].offset - fed_));
      WriterStop stop = writer_.Write(text + at, end - at);
      stop.at += at;
      if (stop.kind != WriterStop::Kind::None)
        return stop;
      at = end;
      if (nameHere) {
        const detail::DeclarationRewrite& rewrite = rewrites_[next_++];
        writer_.Write(reinterpret_cast<const unsigned char*>(rewrite.name.data()), rewrite.name.size());
        nameLeft_ = rewrite.length;
      }
    }
    return {};
  }

  TargetWriter& writer_;
  const bool countLines_;
  const std::vector<detail::DeclarationRewrite> rewrites_;
  std::size_t next_ = 0;      // the rewrite to come
  std::uint64_t nameLeft_ = 0; // bytes of an old name still to leave out
  std::uint64_t fed_ = 0;      // the text's bytes before this Feed's
  bool atStart_ = true;
  std::uint64_t lineFeeds_ = 0;
  std::uint64_t line_ = 0;
};

// UTF-8 input: its bytes are the text, and their offsets the input's.
std::uint64_t FromUtf8(DataInputFile& input, TargetWriter& writer, const std::string& from, const std::string& to,
                       bool countLines, std::vector<detail::DeclarationRewrite> rewrites) {
  TextFeed feed(writer, countLines, std::move(rewrites));
  const auto in = detail::UninitializedBytes(kMaxCarry + kChunk);
  const auto bytes = reinterpret_cast<const unsigned char*>(in.get());
  std::uint64_t position = 0; // of in[0] in the input
  std::size_t carry = 0;
  for (;;) {
    const std::uint64_t delivered = input.Read(in.get() + carry, kChunk);
    const std::size_t size = carry + static_cast<std::size_t>(delivered);
    const bool end = delivered == 0;
    // The first three bytes together, for the mark.
    if (feed.AtStart() && size < 3 && !end) {
      carry = size;
      continue;
    }
    const std::size_t whole = end ? size : kernels::WholeSequencesPrefix(bytes, size);
    const WriterStop stop = feed.Feed(bytes, whole);
    switch (stop.kind) {
    case WriterStop::Kind::NoForm:
      throw UnrepresentableCharacter(to, detail::CodePointAt(bytes + stop.at), feed.Line(), position + stop.at);
    case WriterStop::Kind::InvalidSequence: throw InvalidCharsetInput(from, position + stop.at, false);
    case WriterStop::Kind::CutAtEnd:
      if (end)
        throw InvalidCharsetInput(from, position + stop.at, true);
      break;
    case WriterStop::Kind::None: break;
    }
    if (end) {
      writer.End();
      return 0;
    }
    const std::size_t taken = stop.kind == WriterStop::Kind::CutAtEnd ? stop.at : whole;
    const std::size_t left = size - taken;
    if (left > kMaxCarry)
      throw InvalidCharsetInput(from, position + taken, false);
    position += taken;
    std::memmove(in.get(), in.get() + taken, left);
    carry = left;
  }
}

// Any other input: iconv's UTF-8 of it. Where the writer may refuse a
// character, a second converter follows the first a step behind, in the
// state the first had before the step, so that it can find the input
// offset of the character refused: converted again into exactly the room
// of the UTF-8 before it, it stops where that character begins.
std::uint64_t FromIconv(DataInputFile& input, TargetWriter& writer, const std::string& from, const std::string& to,
                        bool locate, std::vector<detail::DeclarationRewrite> rewrites) {
  const detail::Converter reading = OpenReading(from);
  const detail::Converter following = locate ? OpenReading(from) : detail::Converter();
  TextFeed feed(writer, locate, std::move(rewrites));
  const auto in = detail::UninitializedBytes(kMaxCarry + kChunk);
  const auto converted = detail::UninitializedBytes(kConverted);
  const auto text = reinterpret_cast<const unsigned char*>(converted.get());
  std::uint64_t position = 0; // of in[0] in the input
  std::size_t carry = 0;

  // The UTF-8 of one step, which read the input from `stepFrom` to `stepTo`.
  const auto deliver = [&](std::size_t produced, char* stepFrom, char* stepTo) {
    const WriterStop stop = feed.Feed(text, produced);
    if (stop.kind == WriterStop::Kind::None) {
      if (locate) {
        char scratch[4096];
        if (stepFrom == stepTo) {
          char* to8 = scratch;
          std::size_t room = sizeof scratch;
          ::iconv(detail::Handle(following), nullptr, nullptr, &to8, &room);
        }
        char* at = stepFrom;
        std::size_t left = static_cast<std::size_t>(stepTo - stepFrom);
        while (left != 0) {
          char* to8 = scratch;
          std::size_t room = sizeof scratch;
          if (::iconv(detail::Handle(following), &at, &left, &to8, &room) == static_cast<std::size_t>(-1) &&
              errno != E2BIG)
            break;
        }
      }
      return;
    }
    if (stop.kind != WriterStop::Kind::NoForm)
      throw std::logic_error("iconv's UTF-8 of " + from + " is not well-formed");
    char* at = stepFrom;
    std::size_t left = static_cast<std::size_t>(stepTo - stepFrom);
    const auto scratch = detail::UninitializedBytes(stop.at + 1);
    char* to8 = scratch.get();
    std::size_t room = stop.at;
    ::iconv(detail::Handle(following), &at, &left, &to8, &room);
    throw UnrepresentableCharacter(to, detail::CodePointAt(text + stop.at), feed.Line(),
                                   position + static_cast<std::uint64_t>(at - in.get()));
  };

  for (;;) {
    const std::uint64_t delivered = input.Read(in.get() + carry, kChunk);
    const std::size_t size = carry + static_cast<std::size_t>(delivered);
    char* source = in.get();
    std::size_t left = size;
    while (left != 0) {
      char* stepFrom = source;
      char* to8 = converted.get();
      std::size_t room = kConverted;
      const std::size_t result = ::iconv(detail::Handle(reading), &source, &left, &to8, &room);
      const int error = errno;
      deliver(kConverted - room, stepFrom, source);
      if (result != static_cast<std::size_t>(-1) || error == E2BIG)
        continue;
      if (error == EINVAL)
        break; // a sequence the read cut: the next read completes it
      throw InvalidCharsetInput(from, position + static_cast<std::uint64_t>(source - in.get()), false);
    }
    if (delivered == 0) {
      const bool oddByte = left == 1 && IsUtf16(from);
      if (left != 0 && !oddByte)
        throw InvalidCharsetInput(from, position + static_cast<std::uint64_t>(source - in.get()), true);
      char* to8 = converted.get();
      std::size_t room = kConverted;
      ::iconv(detail::Handle(reading), nullptr, nullptr, &to8, &room);
      deliver(kConverted - room, source, source);
      writer.End();
      return left;
    }
    if (left > kMaxCarry)
      throw InvalidCharsetInput(from, position + static_cast<std::uint64_t>(source - in.get()), false);
    position += static_cast<std::uint64_t>(source - in.get());
    std::memmove(in.get(), source, left);
    carry = left;
  }
}

// The UTF-8 of the input's head, as far as its declarations may stand,
// read without moving the stream; `whole` when that is all of the text.
detail::Utf8Head Utf8Head(DataInputFile& input, const std::string& from, bool utf8) {
  constexpr std::size_t kHead = 3 + detail::kDeclarationsWithin;
  // Four bytes a character at most, for UTF-32, and a mark before them.
  constexpr std::size_t kPeek = 4 + 4 * detail::kDeclarationsWithin;
  std::string head = input.Peek(utf8 ? kHead : kPeek);
  const bool inputEnds = head.size() < (utf8 ? kHead : kPeek);
  if (utf8)
    return {head, inputEnds};
  const detail::Converter reading = OpenReading(from);
  std::string text(kHead, '\0');
  char* source = head.data();
  std::size_t left = head.size();
  char* to8 = text.data();
  std::size_t room = text.size();
  const bool all = ::iconv(detail::Handle(reading), &source, &left, &to8, &room) != static_cast<std::size_t>(-1);
  text.resize(text.size() - room);
  return {text, inputEnds && all && left == 0};
}

} // namespace

ConversionResult CharsetEncoding::Convert(DataInputFile& input, DataOutputFile& output, const std::string& from,
                                          const std::string& to, const ConversionOptions& options) {
  if (IsUtf8(to))
    return ConvertToUtf8(input, output, from, options);
  ConversionResult result;
  const std::uint64_t written = output.Accepted();
  const std::uint64_t start = input.Position();
  const bool utf8 = IsUtf8(from);
  if (!utf8)
    OpenReading(from); // UnsupportedCharset before anything is written
  std::vector<detail::DeclarationRewrite> rewrites;
  if (!options.keepDeclarations)
    rewrites = detail::DeclaringTarget(Utf8Head(input, from, utf8), to, result);
  const auto writer = detail::MakeTargetWriter(to, output, options, result);
  const bool refusals = writer->Refuses() && options.unrepresentable == Unrepresentable::Fail;
  result.bytesLeftOut = utf8 ? FromUtf8(input, *writer, from, to, refusals, std::move(rewrites))
                             : FromIconv(input, *writer, from, to, refusals, std::move(rewrites));
  output.Finish();
  result.kernelPath = writer->KernelPath();
  result.bytesWritten = output.Accepted() - written;
  result.bytesRead = input.Position() - start;
  return result;
}

bool CharsetEncoding::ConvertsTo(const std::string& charset) {
  if (IsUtf8(charset))
    return true;
  const bool named = !charset.empty() && std::strlen(charset.c_str()) == charset.size() &&
                     charset.find('/') == std::string::npos;
  const iconv_t converter = named ? ::iconv_open(decision::GlibcName(charset), "UTF-8") : iconv_t(-1);
  if (converter == iconv_t(-1))
    return false;
  ::iconv_close(converter);
  return true;
}

} // namespace Tarsel::Core
