// A sample read in a candidate charset, through converters kept per thread.

#include "CharsetReading.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <new>

namespace Tarsel::Core::detail {

namespace {

struct ConverterClose {
  void operator()(void* converter) const noexcept { ::iconv_close(static_cast<iconv_t>(converter)); }
};
using Converter = std::unique_ptr<void, ConverterClose>;

// Null when iconv has no converter for the charset; remembered too.
iconv_t ConverterFor(const std::string& charset) {
  thread_local std::map<std::string, Converter> converters;
  const auto found = converters.find(charset);
  if (found != converters.end())
    return static_cast<iconv_t>(found->second.get());
  const iconv_t opened = ::iconv_open("UTF-32LE", charset.c_str());
  if (opened == iconv_t(-1) && errno == ENOMEM)
    throw std::bad_alloc();
  void* const kept = opened == iconv_t(-1) ? nullptr : opened;
  converters.emplace(charset, Converter(kept));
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

} // namespace Tarsel::Core::detail
