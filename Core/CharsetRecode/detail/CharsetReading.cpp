// A sample read in a candidate charset, through converters kept per thread.

#include "CharsetReading.h"
#include "IconvConverter.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace Tarsel::Core::detail {

namespace {

// Null when iconv has no converter for the charset; remembered too.
iconv_t ConverterFor(const std::string& charset) {
  thread_local std::map<std::string, Converter> converters;
  const auto found = converters.find(charset);
  if (found != converters.end())
    return Handle(found->second);
  const iconv_t opened = ::iconv_open("UTF-32LE", charset.c_str());
  if (opened == iconv_t(-1) && errno == ENOMEM)
    throw std::bad_alloc();
  void* const kept = opened == iconv_t(-1) ? nullptr : opened;
  converters.emplace(charset, Converter(kept));
  return static_cast<iconv_t>(kept);
}

// What each byte reads as in a single-byte charset, kNoCharacter where it
// has none; empty for a charset whose characters take more than a byte, or
// hold state.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
using ByteTable = std::vector<char32_t>;

ByteTable MakeByteTable(iconv_t converter) {
  ByteTable table(256, kNoCharacter);
  for (unsigned byte = 0; byte < 256; ++byte) {
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    char* inAt = &in;
    std::size_t inLeft = 1;
    unsigned char out[16];
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    const bool converted = ::iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != std::size_t(-1);
    if (!converted && errno == EINVAL)
      return {}; // the first byte of a longer sequence
    // A page that composes gives a letter only once flushed.
    if (converted && ::iconv(converter, nullptr, nullptr, &outAt, &outLeft) == std::size_t(-1))
      return {};
    const std::size_t produced = sizeof out - outLeft;
    if (converted && produced != 4)
      return {};
    if (!converted)
      continue;
    table[byte] = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
    // A combining mark that iconv joins with the letter before it: only
    // iconv reads such a page as it will be converted.
    if (table[byte] >= 0x300 && table[byte] <= 0x36F)
      return {};
  }
  return table;
}

// Made once per thread and charset.
const ByteTable& ByteTableFor(const std::string& charset, iconv_t converter) {
  thread_local std::map<std::string, ByteTable> tables;
  const auto found = tables.find(charset);
  if (found != tables.end())
    return found->second;
  return tables.emplace(charset, MakeByteTable(converter)).first->second;
}

} // namespace

CharsetReading ReadAs(const std::string& charset, const std::string& sample, bool cut) {
  CharsetReading reading;
  const iconv_t converter = ConverterFor(charset);
  if (converter == nullptr)
    return reading;
  reading.known = true;
  // A single-byte page by its table: the same reading, without iconv's cost
  // for each of the many pages that a sample is weighed in.
  if (const ByteTable& table = ByteTableFor(charset, converter); !table.empty()) {
    reading.text.resize(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i) {
      const char32_t c = table[static_cast<unsigned char>(sample[i])];
      if (c == kNoCharacter) {
        reading.text.resize(i);
        reading.invalidAt = i;
        return reading;
      }
      reading.text[i] = c;
    }
    reading.valid = true;
    return reading;
  }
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
