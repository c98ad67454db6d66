#include "Iconv.h"

#include <iconv.h>

#include <cerrno>

namespace testing_support {

namespace {

std::optional<IconvOutcome> Convert(const char* toCharset, const char* fromCharset, const std::string& bytes) {
  const iconv_t converter = ::iconv_open(toCharset, fromCharset);
  if (converter == iconv_t(-1))
    return std::nullopt;
  std::string output(bytes.size() * 8 + 16, '\0');
  char* from = const_cast<char*>(bytes.data());
  std::size_t fromLeft = bytes.size();
  char* to = output.data();
  std::size_t toLeft = output.size();
  IconvOutcome outcome;
  const bool converted = ::iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
  const int error = errno;
  const bool finished = converted && ::iconv(converter, nullptr, nullptr, &to, &toLeft) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  if (finished) {
    output.resize(output.size() - toLeft);
    outcome.text = output;
  } else {
    outcome.stoppedAt = static_cast<std::uint64_t>(from - bytes.data());
    outcome.incomplete = !converted && error == EINVAL;
  }
  return outcome;
}

} // namespace

std::optional<IconvOutcome> IconvWholeInput(const std::string& charset, const std::string& bytes) {
  return Convert("UTF-8", charset.c_str(), bytes);
}

std::optional<std::string> IconvToUtf8(const std::string& charset, const std::string& bytes) {
  const std::optional<IconvOutcome> outcome = IconvWholeInput(charset, bytes);
  return outcome ? outcome->text : std::nullopt;
}

std::optional<std::string> IconvFromUtf8(const std::string& charset, const std::string& text) {
  const std::optional<IconvOutcome> outcome = Convert(charset.c_str(), "UTF-8", text);
  return outcome ? outcome->text : std::nullopt;
}

} // namespace testing_support
