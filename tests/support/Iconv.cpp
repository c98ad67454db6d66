#include "Iconv.h"

#include <iconv.h>

namespace testing_support {

namespace {

std::optional<std::string> Convert(const char* toCharset, const char* fromCharset, const std::string& bytes) {
  const iconv_t converter = ::iconv_open(toCharset, fromCharset);
  if (converter == iconv_t(-1))
    return std::nullopt;
  std::string output(bytes.size() * 4 + 16, '\0');
  char* from = const_cast<char*>(bytes.data());
  std::size_t fromLeft = bytes.size();
  char* to = output.data();
  std::size_t toLeft = output.size();
  bool ok = ::iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1) &&
            ::iconv(converter, nullptr, nullptr, &to, &toLeft) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  if (!ok)
    return std::nullopt;
  output.resize(output.size() - toLeft);
  return output;
}

} // namespace

std::optional<std::string> IconvToUtf8(const std::string& charset, const std::string& bytes) {
  return Convert("UTF-8", charset.c_str(), bytes);
}

std::optional<std::string> IconvFromUtf8(const std::string& charset, const std::string& text) {
  return Convert(charset.c_str(), "UTF-8", text);
}

} // namespace testing_support
