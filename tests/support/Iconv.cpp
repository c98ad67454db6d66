/*
 * Runs whole strings and single code points through iconv(3), giving tests a result to compare
 * with. Convert opens and closes a converter for each string; the string functions around it
 * differ in direction and in how much of the outcome they return. CodePointEncoder keeps one
 * converter open instead, so each call has to leave it in its initial state for the next.
 */
#include "Iconv.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <cstddef>

namespace testing_support {

namespace {

std::optional<IconvOutcome> Convert(const char* toCharset, const char* fromCharset, const std::string& bytes) {
  const iconv_t converter = ::iconv_open(toCharset, fromCharset);
  if (converter == iconv_t(-1))
    return std::nullopt;
  // Eight output bytes for each input byte, and 16 more so that even empty input has room for a
  // byte order mark or a closing shift. Full output would count as a stop.
  std::string output(bytes.size() * 8 + 16, '\0');
  char* from = const_cast<char*>(bytes.data());
  std::size_t fromLeft = bytes.size();
  char* to = output.data();
  std::size_t toLeft = output.size();
  IconvOutcome outcome;
  const bool converted = ::iconv(converter, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
  // Taken before iconv_close, which may overwrite errno.
  const int error = errno;
  // Null input makes iconv write the shift back to the initial state, which a stateful charset
  // needs at its end.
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

std::optional<IconvOutcome> IconvFromUtf8WholeInput(const std::string& charset, const std::string& text) {
  const std::size_t unit = charset == "UTF-16BE" ? 2 : charset == "UTF-32BE" ? 4 : 0;
  if (unit == 0)
    return Convert(charset.c_str(), "UTF-8", text);
  // glibc's s390x converters from UTF-8 to UTF-16BE and UTF-32BE refuse
  // U+0800 to U+0FFF: the little-endian units, reversed, are what a right
  // one writes.
  std::optional<IconvOutcome> outcome = Convert(unit == 2 ? "UTF-16LE" : "UTF-32LE", "UTF-8", text);
  // Each unit is reversed by itself, so a surrogate pair keeps its order: 3D D8 00 DE becomes D8
  // 3D DE 00.
  if (outcome && outcome->text)
    for (std::size_t i = 0; i + unit <= outcome->text->size(); i += unit)
      std::reverse(outcome->text->begin() + static_cast<std::ptrdiff_t>(i),
                   outcome->text->begin() + static_cast<std::ptrdiff_t>(i + unit));
  return outcome;
}

std::optional<std::string> IconvFromUtf8(const std::string& charset, const std::string& text) {
  const std::optional<IconvOutcome> outcome = IconvFromUtf8WholeInput(charset, text);
  return outcome ? outcome->text : std::nullopt;
}

void CodePointEncoder::Close::operator()(void* converter) const { ::iconv_close(static_cast<iconv_t>(converter)); }

CodePointEncoder::CodePointEncoder(const std::string& charset) {
  const iconv_t converter = ::iconv_open(charset.c_str(), "UTF-32LE");
  // The failure value is not null: stored, it would make Opened() true and reach iconv_close.
  if (converter != iconv_t(-1))
    converter_.reset(converter);
}

std::optional<std::string> CodePointEncoder::operator()(std::uint32_t codePoint) {
  if (!converter_)
    return std::nullopt;
  const auto converter = static_cast<iconv_t>(converter_.get());
  char in[4] = {static_cast<char>(codePoint), static_cast<char>(codePoint >> 8), static_cast<char>(codePoint >> 16),
                static_cast<char>(codePoint >> 24)};
  char out[16];
  char* from = in;
  std::size_t left = sizeof in;
  char* to = out;
  std::size_t room = sizeof out;
  const bool encoded = ::iconv(converter, &from, &left, &to, &room) != static_cast<std::size_t>(-1) &&
                       ::iconv(converter, nullptr, nullptr, &to, &room) != static_cast<std::size_t>(-1);
  // A failed call may leave a shift state behind, which would alter the next code point's bytes.
  if (!encoded)
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (!encoded || left != 0 || to == out)
    return std::nullopt;
  return std::string(out, static_cast<std::size_t>(to - out));
}

} // namespace testing_support
