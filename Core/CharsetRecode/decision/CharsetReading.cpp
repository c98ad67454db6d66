// A sample read through iconv, for the charsets that no table of ours
// reads: the multi-byte and seven-bit ones, and the pages that compose.

#include "CharsetReading.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <new>

#include "../detail/IconvConverter.h"

namespace Tarsel::Core::decision {

namespace {

// Null when iconv has no converter for the charset; remembered too, per
// thread, so that deciding over many files opens each once.
iconv_t ConverterFor(const std::string& charset) {
  thread_local std::map<std::string, detail::Converter> converters;
  const auto found = converters.find(charset);
  if (found != converters.end())
    return detail::Handle(found->second);
  const iconv_t opened = ::iconv_open("UTF-32LE", charset.c_str());
  if (opened == iconv_t(-1) && errno == ENOMEM)
    throw std::bad_alloc();
  void* const kept = opened == iconv_t(-1) ? nullptr : opened;
  converters.emplace(charset, detail::Converter(kept));
  return static_cast<iconv_t>(kept);
}

} // namespace

CharsetReading ReadAs(const std::string& charset, const std::string& sample, bool cut) {
  CharsetReading reading;
  const iconv_t converter = ConverterFor(charset);
  if (converter == nullptr)
    return reading;
  reading.known = true;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);

  std::string out(4 * sample.size() + 16, '\0');
  char* in = const_cast<char*>(sample.data());
  std::size_t inLeft = sample.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = ::iconv(converter, &in, &inLeft, &outAt, &outLeft);
  const int error = errno;
  // A letter held back for a tone mark that never came.
  if (result != std::size_t(-1))
    ::iconv(converter, nullptr, nullptr, &outAt, &outLeft);
  const std::size_t produced = (out.size() - outLeft) / 4;
  reading.text.resize(produced);
  for (std::size_t i = 0; i < produced; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(out.data() + 4 * i);
    reading.text[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (char32_t(p[3]) << 24);
  }
  reading.valid = result != std::size_t(-1) || (error == EINVAL && cut);
  reading.invalidAt = sample.size() - inLeft;
  return reading;
}

} // namespace Tarsel::Core::decision
