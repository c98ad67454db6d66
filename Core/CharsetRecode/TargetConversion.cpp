// A chosen conversion to any charset: the name the target goes by, when a
// file is in it already, and the conversion itself.

#include <iconv.h>
#include <strings.h>

#include <cctype>
#include <stdexcept>
#include <string>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/ConversionChoice.h>
#include "decision/CharsetRegistry.h"
#include "detail/GlibcNames.h"

namespace Tarsel::Core {

namespace {

std::string Key(const std::string& name) {
  std::string key;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool SameCharset(const std::string& a, const std::string& b) {
  if (Key(a) == Key(b))
    return true;
  const decision::CharsetRow* row = decision::FindCharset(a);
  return row != nullptr && row == decision::FindCharset(b);
}

// Whether `charset` writes each ASCII character as its own byte.
bool KeepsAscii(const std::string& charset) {
  const iconv_t converter = ::iconv_open(detail::GlibcName(charset), "UTF-8");
  if (converter == iconv_t(-1))
    return false;
  std::string ascii;
  for (int c = 1; c < 0x80; ++c)
    ascii += static_cast<char>(c);
  std::string written(2 * ascii.size() + 16, '\0');
  char* source = ascii.data();
  std::size_t left = ascii.size();
  char* out = written.data();
  std::size_t room = written.size();
  const bool whole = ::iconv(converter, &source, &left, &out, &room) != static_cast<std::size_t>(-1) &&
                     ::iconv(converter, nullptr, nullptr, &out, &room) != static_cast<std::size_t>(-1);
  ::iconv_close(converter);
  written.resize(written.size() - room);
  return whole && written == ascii;
}

} // namespace

std::string CharsetEncoding::TargetName(const std::string& charset) {
  if (const decision::CharsetRow* row = decision::FindCharset(charset))
    if (ConvertsTo(row->name))
      return row->name;
  if (!ConvertsTo(charset))
    return {};
  std::string name = charset;
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Key(name) == "UTF8" ? UTF8 : name;
}

bool ConversionChoice::LeavesAsItIs(const std::string& to, std::optional<bool> mark) const {
  // UTF-16 and UTF-32 by the names that leave the byte order open hold
  // the text of either order.
  const std::string target = Key(to);
  if (target == "UTF8")
    return LeavesAsItIs(mark);
  if (!Converts() || (basis != DecisionBasis::Named && decision.asciiSoFar))
    return false;
  const bool marked = basis == DecisionBasis::Mark;
  const std::string read = Key(charset);
  for (const std::string family : {"UTF16", "UTF32"})
    if (target == family && (read == family + "LE" || read == family + "BE"))
      return !mark || marked == *mark;
  if (SameCharset(charset, to))
    return !mark || marked == *mark;
  // ASCII throughout reads the same in every charset that keeps it.
  return basis != DecisionBasis::Named && decision.charset == "ASCII" && KeepsAscii(to);
}

ConversionResult CharsetEncoding::Convert(DataInputFile& input, DataOutputFile& output, const ConversionChoice& choice,
                                          const std::string& to, const ConversionOptions& options) {
  if (Key(to) == "UTF8")
    return ConvertToUtf8(input, output, choice, options);
  if (!choice.Converts())
    throw std::invalid_argument("a refused input is not converted: " + choice.reason);
  return Convert(input, output, choice.charset, to, options);
}

} // namespace Tarsel::Core
