// The writers of each kind of target charset.

#include "TargetWriters.h"

#include <iconv.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <boost/current_function.hpp>
#include <boost/exception/errinfo_errno.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include <CharsetRecode/CharsetErrors.h>
#include "decision/CharsetRegistry.h"
#include "IconvConverter.h"
#include "ReverseCharsetTable.h"
#include "UninitializedBytes.h"
#include "kernels/KernelDispatch.h"
#include "kernels/Utf16Encode.h"
#include "kernels/Utf16EncodeUnits.h"
#include "kernels/Utf8Check.h"

namespace Tarsel::Core::detail {

TargetWriter::~TargetWriter() = default;

char32_t CodePointAt(const unsigned char* text, std::size_t* length) {
  const unsigned lead = text[0];
  std::size_t size;
  char32_t c;
  if (lead < 0x80) {
    size = 1;
    c = lead;
  } else if (lead < 0xE0) {
    size = 2;
    c = (lead & 0x1Fu) << 6 | (text[1] & 0x3Fu);
  } else if (lead < 0xF0) {
    size = 3;
    c = (lead & 0x0Fu) << 12 | (text[1] & 0x3Fu) << 6 | (text[2] & 0x3Fu);
  } else {
    size = 4;
    c = (lead & 0x07u) << 18 | (text[1] & 0x3Fu) << 12 | (text[2] & 0x3Fu) << 6 | (text[3] & 0x3Fu);
  }
  if (length != nullptr)
    *length = size;
  return c;
}

namespace {

using kernels::ByteOrder;
using kernels::KernelStatus;

// The UTF-8 a writer takes at a time, and what it writes of it at most.
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kWritten = 4 * kBlock + kernels::kEncoderSlack;

using decision::GlibcName;

WriterStop StopOf(KernelStatus status, std::size_t at) {
  return {status == KernelStatus::Ok              ? WriterStop::Kind::None
          : status == KernelStatus::CutAtEnd      ? WriterStop::Kind::CutAtEnd
                                                  : WriterStop::Kind::InvalidSequence,
          at};
}

std::size_t SequenceLength(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

[[noreturn]] void ThrowWriteFailed(const DataOutputFile& output, int line) {
  IOException exception;
  exception << ErrorDescription("Write '" + output.Destination().utf8string() + "' failed");
  if (output.WriteError() != 0)
    exception << boost::errinfo_errno(output.WriteError());
  exception << ErrorCallStack(GetCallStack());
  ThrowAt(exception, BOOST_CURRENT_FUNCTION, __FILE__, line);
}

void Put(DataOutputFile& output, const void* bytes, std::size_t size) {
  if (output.Write(bytes, size) != size)
    ThrowWriteFailed(output, __LINE__);
}

// A converter from UTF-8 to `charset` with iconv's `suffix` ("//TRANSLIT").
Converter OpenWriting(const std::string& charset, const char* suffix = "") {
  // As for reading: a name with a zero byte or a slash in it is no
  // charset's, and the empty one is the locale's.
  const bool named = !charset.empty() && std::strlen(charset.c_str()) == charset.size() &&
                     charset.find('/') == std::string::npos;
  const iconv_t converter = named ? ::iconv_open((GlibcName(charset) + std::string(suffix)).c_str(), "UTF-8") : iconv_t(-1);
  if (converter == iconv_t(-1)) {
    if (errno == ENOMEM)
      throw std::bad_alloc();
    throw UnsupportedCharset(charset, UnsupportedCharset::Direction::To);
  }
  return Converter(converter);
}

// UTF-16 by the library's encoder, a block at a time, straight into the
// output's buffer.
class Utf16Writer final : public TargetWriter {
public:
  Utf16Writer(DataOutputFile& output, ByteOrder order, bool mark)
      : output_(output), encode_(kernels::ChosenEncoder(order)) {
    if (mark)
      Put(output_, order == ByteOrder::LittleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
  }

  WriterStop Write(const unsigned char* text, std::size_t size) override {
    // What a window of the output holds the UTF-16 of.
    constexpr std::size_t kInWindow = (DataOutputFile::kMaxWindow - kernels::kEncoderSlack) / 2;
    std::size_t at = 0;
    while (at < size) {
      const std::size_t length = std::min(kInWindow, size - at);
      const DataOutputFile::WindowBytes window = output_.Window(2 * length + kernels::kEncoderSlack);
      const kernels::Utf16EncodeResult result = encode_(text + at, length, window.data);
      if (output_.Commit(result.written) != result.written)
        ThrowWriteFailed(output_, __LINE__);
      at += result.read;
      // A sequence the block's end cuts is whole in the next block.
      if (result.status == KernelStatus::CutAtEnd && at + (length - result.read) < size)
        continue;
      if (result.status != KernelStatus::Ok)
        return StopOf(result.status, at);
    }
    return {};
  }

  bool Refuses() const override { return false; }
  std::string KernelPath() const override { return kernels::PathName(kernels::Kernel::Utf16Encode); }

private:
  DataOutputFile& output_;
  kernels::Utf16Encoder encode_;
};

// UTF-32: one unit a character, after the UTF-8 check.
class Utf32Writer final : public TargetWriter {
public:
  Utf32Writer(DataOutputFile& output, ByteOrder order, bool mark)
      : output_(output), little_(order == ByteOrder::LittleEndian), out_(UninitializedBytes(4 * kBlock)) {
    if (mark)
      Put(output_, little_ ? "\xFF\xFE\x00\x00" : "\x00\x00\xFE\xFF", 4);
  }

  WriterStop Write(const unsigned char* text, std::size_t size) override {
    const kernels::Utf8CheckResult checked = kernels::ChosenUtf8Check()(text, size);
    std::size_t at = 0;
    auto* const out = reinterpret_cast<unsigned char*>(out_.get());
    while (at < checked.valid) {
      std::size_t written = 0;
      while (at < checked.valid && written + 4 <= 4 * kBlock) {
        std::size_t length;
        const char32_t c = CodePointAt(text + at, &length);
        at += length;
        const unsigned char bytes[4] = {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                        static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)};
        for (int i = 0; i < 4; ++i)
          out[written + static_cast<std::size_t>(i)] = bytes[little_ ? 3 - i : i];
        written += 4;
      }
      Put(output_, out, written);
    }
    return StopOf(checked.status, checked.valid);
  }

  bool Refuses() const override { return false; }

private:
  DataOutputFile& output_;
  bool little_;
  std::unique_ptr<char[]> out_;
};

// What the table and iconv writers share: the handling of a character
// the target has no form for, by the options.
class RefusingWriter : public TargetWriter {
protected:
  RefusingWriter(const std::string& charset, DataOutputFile& output, const ConversionOptions& options,
                 ConversionResult& result)
      : charset_(charset), output_(output), mode_(options.unrepresentable), result_(result) {}

  // iconv's transliteration of the character of `length` bytes at `text`,
  // or nothing when it has none.
  std::string Transliterated(const unsigned char* text, std::size_t length) {
    if (!transliterating_)
      transliterating_ = OpenWriting(charset_, "//TRANSLIT");
    char* from = const_cast<char*>(reinterpret_cast<const char*>(text));
    std::size_t left = length;
    char out[64];
    char* to = out;
    std::size_t room = sizeof out;
    const bool converted = ::iconv(Handle(transliterating_), &from, &left, &to, &room) != static_cast<std::size_t>(-1) &&
                           left == 0 && ::iconv(Handle(transliterating_), nullptr, nullptr, &to, &room) == 0;
    ::iconv(Handle(transliterating_), nullptr, nullptr, nullptr, nullptr);
    return converted ? std::string(out, static_cast<std::size_t>(to - out)) : std::string();
  }

  const std::string charset_;
  DataOutputFile& output_;
  const Unrepresentable mode_;
  ConversionResult& result_;

private:
  Converter transliterating_;
};

// A single-byte charset by its reverse table, through the UTF-16 encoder;
// a character the table lacks by iconv alone (from its initial state and back: these charsets keep no
// state in this direction), which writes it as more than a byte or has no
// form for it.
class TableWriter final : public RefusingWriter {
public:
  TableWriter(const std::string& charset, const ReverseCharsetTable& table, DataOutputFile& output,
              const ConversionOptions& options, ConversionResult& result)
      : RefusingWriter(charset, output, options, result), table_(table), converter_(OpenWriting(charset)),
        encode_(kernels::ChosenEncoder(ByteOrder::LittleEndian)),
        windowed_(table.KeepsAscii() && kernels::PathOf(kernels::Kernel::Utf16Encode) == kernels::VectorUnit::Avx512),
        units_(UninitializedBytes(2 * kPart + kernels::kEncoderSlack)), out_(UninitializedBytes(kBlock)) {}

  WriterStop Write(const unsigned char* text, std::size_t size) override {
    auto* const units = reinterpret_cast<unsigned char*>(units_.get());
    auto* const out = reinterpret_cast<unsigned char*>(out_.get());
    std::size_t written = 0;
    std::size_t at = 0;
    // A part at a time, cut where a character begins: its UTF-16 by the
    // encoder, which stops where the UTF-8 does, then each unit's byte by
    // the table; a part with a unit the table lacks (a surrogate among
    // them) again character by character.
    while (at < size) {
      std::size_t end = std::min(size, at + kPart);
      for (int back = 0; back < 3 && end < size && (text[end] & 0xC0) == 0x80; ++back)
        --end;
      const kernels::Utf16EncodeResult encoded = encode_(text + at, end - at, units);
      const std::size_t count = encoded.written / 2;
      if (written + count > kBlock) {
        Put(output_, out, written);
        written = 0;
      }
      const bool missing = !MapUnits(units, count, out + written);
      const std::size_t taken = at + encoded.read;
      if (missing == 0) {
        written += count;
      } else {
        Put(output_, out, written);
        written = 0;
        const WriterStop stop = ByCharacter(text, at, taken);
        if (stop.kind != WriterStop::Kind::None)
          return stop;
      }
      at = taken;
      // A sequence that the part's end cuts goes on in the next part.
      if (encoded.status == KernelStatus::CutAtEnd && end < size)
        continue;
      if (encoded.status != KernelStatus::Ok) {
        Put(output_, out, written);
        return StopOf(encoded.status, at);
      }
    }
    Put(output_, out, written);
    return {};
  }

  std::string KernelPath() const override { return kernels::PathName(kernels::Kernel::Utf16Encode); }

private:
  // The byte of each of `count` units (little-endian) at `out`; false where
  // the table lacks one.
  bool MapUnits(const unsigned char* units, std::size_t count, unsigned char* out) const {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (windowed_) {
      for (; i + 32 <= count; i += 32)
        if (!MapWindowed(units + 2 * i, out + i))
          for (std::size_t k = i; k < i + 32; ++k) {
            const std::uint16_t entry = Entry(units, k);
            if (entry == 0)
              return false;
            out[k] = static_cast<unsigned char>(entry);
          }
    }
#endif
    unsigned missing = 0;
    for (; i < count; ++i) {
      const std::uint16_t entry = Entry(units, i);
      out[i] = static_cast<unsigned char>(entry);
      missing |= entry == 0;
    }
    return missing == 0;
  }

  std::uint16_t Entry(const unsigned char* units, std::size_t i) const {
    return table_.Entry(static_cast<std::uint16_t>(units[2 * i] | units[2 * i + 1] << 8));
  }

#if defined(__x86_64__)
  // Thirty-two units, each ASCII or in the table's window, by two 64-entry
  // lookups of the window; false, and nothing sure written, where one is
  // neither or the window lacks it.
  __attribute__((target("avx512f,avx512bw"))) bool MapWindowed(const unsigned char* units, unsigned char* out) const {
    const __m512i words = _mm512_loadu_si512(units);
    const std::uint16_t* window = table_.Window();
    const __m512i index = _mm512_sub_epi16(words, _mm512_set1_epi16(static_cast<short>(table_.WindowBase())));
    const __mmask32 ascii = _mm512_cmplt_epu16_mask(words, _mm512_set1_epi16(0x80));
    const __mmask32 inWindow = _mm512_cmplt_epu16_mask(index, _mm512_set1_epi16(128));
    const __m512i low = _mm512_permutex2var_epi16(_mm512_load_si512(window), index, _mm512_load_si512(window + 32));
    const __m512i high = _mm512_permutex2var_epi16(_mm512_load_si512(window + 64), index, _mm512_load_si512(window + 96));
    const __mmask32 upper = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
    const __m512i entries = _mm512_mask_blend_epi16(upper, low, high);
    const __mmask32 found = _mm512_mask_test_epi16_mask(inWindow, entries, entries);
    // Narrowed over zeros: GCC 12's form without them reads an undefined vector (its bug 105593).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm512_mask_cvtepi16_epi8(_mm256_setzero_si256(), 0xFFFFFFFFu,
                                                  _mm512_mask_blend_epi16(ascii, entries, words)));
    return (ascii | found) == 0xFFFFFFFFu;
  }
#endif

  // Converts the characters of `text` from `at` to `end` one by one, and
  // writes them.
  WriterStop ByCharacter(const unsigned char* text, std::size_t at, std::size_t end) {
    auto* const out = reinterpret_cast<unsigned char*>(out_.get());
    // Room for the longest form a character alone takes, below.
    constexpr std::size_t kFull = kBlock - 64;
    std::size_t written = 0;
    while (at < end) {
      if (written >= kFull) {
        Put(output_, out, written);
        written = 0;
      }
      std::size_t length;
      const char32_t c = CodePointAt(text + at, &length);
      const int byte = table_.ByteOf(c);
      if (byte >= 0) {
        out[written++] = static_cast<unsigned char>(byte);
        at += length;
        continue;
      }
      std::string form;
      if (!Alone(text + at, length, form)) {
        if (mode_ == Unrepresentable::Fail) {
          Put(output_, out, written);
          return {WriterStop::Kind::NoForm, at};
        }
        if (mode_ == Unrepresentable::Drop) {
          ++result_.charactersDropped;
        } else {
          ++result_.charactersReplaced;
          form = Transliterated(text + at, length);
          if (form.empty() && table_.ByteOf('?') >= 0)
            form = std::string(1, static_cast<char>(table_.ByteOf('?')));
        }
      }
      std::memcpy(out + written, form.data(), std::min<std::size_t>(form.size(), 64));
      written += std::min<std::size_t>(form.size(), 64);
      at += length;
    }
    Put(output_, out, written);
    return {};
  }

  // iconv's form of the character alone; false where it has none.
  bool Alone(const unsigned char* text, std::size_t length, std::string& form) {
    char* from = const_cast<char*>(reinterpret_cast<const char*>(text));
    std::size_t left = length;
    char out[64];
    char* to = out;
    std::size_t room = sizeof out;
    const bool converted = ::iconv(Handle(converter_), &from, &left, &to, &room) != static_cast<std::size_t>(-1) &&
                           left == 0 && ::iconv(Handle(converter_), nullptr, nullptr, &to, &room) == 0;
    ::iconv(Handle(converter_), nullptr, nullptr, nullptr, nullptr);
    if (converted)
      form.assign(out, static_cast<std::size_t>(to - out));
    return converted;
  }

  // The UTF-8 encoded to UTF-16 at a time.
  static constexpr std::size_t kPart = 16 * 1024;

  const ReverseCharsetTable& table_;
  Converter converter_;
  kernels::Utf16Encoder encode_;
  // The window's lookups run where the encoder's AVX-512 path does.
  bool windowed_;
  std::unique_ptr<char[]> units_;
  std::unique_ptr<char[]> out_;
};

// Any other charset through iconv, its state kept from piece to piece;
// replacing by iconv's transliteration, or "?" where even that has nothing.
class IconvWriter final : public RefusingWriter {
public:
  IconvWriter(const std::string& charset, DataOutputFile& output, const ConversionOptions& options,
              ConversionResult& result)
      : RefusingWriter(charset, output, options, result), converter_(OpenWriting(charset)),
        out_(UninitializedBytes(kWritten)) {}

  WriterStop Write(const unsigned char* text, std::size_t size) override {
    const kernels::Utf8CheckResult checked = kernels::ChosenUtf8Check()(text, size);
    char* from = const_cast<char*>(reinterpret_cast<const char*>(text));
    std::size_t left = checked.valid;
    while (left != 0) {
      char* to = out_.get();
      std::size_t room = kWritten;
      const std::size_t converted = ::iconv(Handle(converter_), &from, &left, &to, &room);
      const int error = errno;
      Put(output_, out_.get(), kWritten - room);
      if (converted != static_cast<std::size_t>(-1) || error == E2BIG)
        continue;
      const std::size_t at = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(from) - text);
      if (error != EILSEQ)
        return {WriterStop::Kind::InvalidSequence, at};
      if (mode_ == Unrepresentable::Fail)
        return {WriterStop::Kind::NoForm, at};
      const std::size_t length = SequenceLength(text[at]);
      from += length;
      left -= length;
      if (mode_ == Unrepresentable::Drop) {
        ++result_.charactersDropped;
        continue;
      }
      ++result_.charactersReplaced;
      Replace(text + at, length);
    }
    return StopOf(checked.status, checked.valid);
  }

  void End() override {
    char* to = out_.get();
    std::size_t room = kWritten;
    ::iconv(Handle(converter_), nullptr, nullptr, &to, &room);
    Put(output_, out_.get(), kWritten - room);
  }

private:
  // The transliteration of the character of `length` bytes at `text`, or
  // "?" where it has none, written in the target's state: the
  // transliteration, made from the initial state, is read back to UTF-8 and
  // written as the rest of the text is.
  void Replace(const unsigned char* text, std::size_t length) {
    std::string replacement = "?";
    const std::string transliterated = Transliterated(text, length);
    if (!transliterated.empty()) {
      if (!reading_)
        reading_ = OpenReadingBack(charset_);
      char* from = const_cast<char*>(transliterated.data());
      std::size_t left = transliterated.size();
      char utf8[256];
      char* to = utf8;
      std::size_t room = sizeof utf8;
      if (::iconv(Handle(reading_), &from, &left, &to, &room) != static_cast<std::size_t>(-1) && left == 0)
        replacement.assign(utf8, static_cast<std::size_t>(to - utf8));
      ::iconv(Handle(reading_), nullptr, nullptr, nullptr, nullptr);
    }
    char* from = replacement.data();
    std::size_t left = replacement.size();
    char* to = out_.get();
    std::size_t room = kWritten;
    ::iconv(Handle(converter_), &from, &left, &to, &room);
    Put(output_, out_.get(), kWritten - room);
  }

  static Converter OpenReadingBack(const std::string& charset) {
    const iconv_t converter = ::iconv_open("UTF-8", GlibcName(charset));
    if (converter == iconv_t(-1))
      throw UnsupportedCharset(charset);
    return Converter(converter);
  }

  Converter reading_;
  Converter converter_;
  std::unique_ptr<char[]> out_;
};

} // namespace

std::unique_ptr<TargetWriter> MakeTargetWriter(const std::string& charset, DataOutputFile& output,
                                               const ConversionOptions& options, ConversionResult& result) {
  // UCS-2 has no surrogates: iconv writes it, and refuses what it lacks.
  const decision::UnicodeForm* form = decision::FindUnicodeForm(charset);
  const std::string name = form != nullptr && std::strncmp(form->name, "UTF-", 4) == 0 ? form->name : "";
  const bool open = name == "UTF-16" || name == "UTF-32";
  const ByteOrder order = name == "UTF-16LE" || name == "UTF-32LE" || (open && options.unicodeMark)
                              ? ByteOrder::LittleEndian
                              : ByteOrder::BigEndian;
  const bool mark = open && options.unicodeMark;
  if (form != nullptr && form->unitBytes == 2 && !name.empty())
    return std::make_unique<Utf16Writer>(output, order, mark);
  if (form != nullptr && form->unitBytes == 4)
    return std::make_unique<Utf32Writer>(output, order, mark);
  if (const ReverseCharsetTable* table = ReverseCharsetTable::For(charset))
    return std::make_unique<TableWriter>(charset, *table, output, options, result);
  return std::make_unique<IconvWriter>(charset, output, options, result);
}

} // namespace Tarsel::Core::detail
