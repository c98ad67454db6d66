// A sample read through iconv, for the charsets that no table of ours
// reads: the multi-byte and seven-bit ones, and the pages that compose.

#include "CharsetReading.h"

#include <iconv.h>

#include <cerrno>
#include <cwchar>
#include <map>
#include <memory>
#include <new>

#include "../detail/IconvConverter.h"

namespace Tarsel::Core::decision {

namespace {

// Code points in this machine's byte order, written straight into the
// reading. glibc's wide characters are code points too, and a charset read
// into them takes one step inside iconv, not a second one into UTF-32.
#if defined(__STDC_ISO_10646__) && defined(__GLIBC__)
constexpr bool kWideIsCodePoints = sizeof(wchar_t) == sizeof(char32_t);
#else
constexpr bool kWideIsCodePoints = false;
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kCodePoints = "UTF-32BE";
#else
constexpr const char* kCodePoints = "UTF-32LE";
#endif

iconv_t OpenToCodePoints(const std::string& charset) {
  if (kWideIsCodePoints) {
    const iconv_t wide = ::iconv_open("WCHAR_T", charset.c_str());
    if (wide != iconv_t(-1))
      return wide;
  }
  return ::iconv_open(kCodePoints, charset.c_str());
}

// Null when iconv has no converter for the charset; remembered too, per
// thread, so that deciding over many files opens each once.
iconv_t ConverterFor(const std::string& charset) {
  thread_local std::map<std::string, detail::Converter> converters;
  const auto found = converters.find(charset);
  if (found != converters.end())
    return detail::Handle(found->second);
  const iconv_t opened = OpenToCodePoints(charset);
  if (opened == iconv_t(-1) && errno == ENOMEM)
    throw std::bad_alloc();
  void* const kept = opened == iconv_t(-1) ? nullptr : opened;
  converters.emplace(charset, detail::Converter(kept));
  return static_cast<iconv_t>(kept);
}

// What iconv writes into, kept per thread and grown as samples need: a
// reading copies out only the characters it produced.
char32_t* CodePointBuffer(std::size_t characters) {
  thread_local std::unique_ptr<char32_t[]> buffer;
  thread_local std::size_t held = 0;
  if (held < characters) {
    buffer = std::make_unique<char32_t[]>(characters);
    held = characters;
  }
  return buffer.get();
}

} // namespace

CharsetReading ReadAs(const std::string& charset, const std::string& sample, bool cut) {
  CharsetReading reading;
  const iconv_t converter = ConverterFor(charset);
  if (converter == nullptr)
    return reading;
  reading.known = true;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);

  // No charset makes more characters than bytes, but a letter held back
  // for a tone mark may come out at the end.
  const std::size_t room = sample.size() + 4;
  char32_t* const out = CodePointBuffer(room);
  char* in = const_cast<char*>(sample.data());
  std::size_t inLeft = sample.size();
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t outLeft = room * sizeof(char32_t);
  const std::size_t result = ::iconv(converter, &in, &inLeft, &outAt, &outLeft);
  const int error = errno;
  // A letter held back for a tone mark that never came.
  if (result != std::size_t(-1))
    ::iconv(converter, nullptr, nullptr, &outAt, &outLeft);
  const std::size_t produced = room - outLeft / sizeof(char32_t);
  reading.text.assign(out, produced);
  reading.valid = result != std::size_t(-1) || (error == EINVAL && cut);
  reading.invalidAt = sample.size() - inLeft;
  return reading;
}

} // namespace Tarsel::Core::decision
