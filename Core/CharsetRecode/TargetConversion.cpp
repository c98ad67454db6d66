// A chosen conversion to any charset: the name the target goes by, when a
// file is in it already, and the conversion itself.

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include <CharsetRecode/ConversionChoice.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include "decision/CharsetRegistry.h"
#include "detail/Declarations.h"
#include "detail/TargetDeclarations.h"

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
  const iconv_t converter = ::iconv_open(decision::GlibcName(charset), "UTF-8");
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

// A stream the decision saw only ASCII of, to a target that writes ASCII
// as it is: the ASCII goes through as it comes, its head's declarations
// naming the target, held in no more than a step, until the text begins;
// the rest is decided there and converted.
ConversionResult ConvertAfterAscii(DataInputFile& input, DataOutputFile& output, const std::string& to,
                                   const ConversionOptions& options) {
  constexpr std::uint64_t kStep = 64 * 1024;
  ConversionResult result;
  const std::uint64_t written = output.Accepted();
  const std::uint64_t start = input.Position();
  bool atHead = true;
  std::uint64_t lineFeeds = 0; // of the ASCII before the text, for a refusal's line
  for (;;) {
    const std::string ahead = input.Peek(kStep);
    const std::size_t ascii = static_cast<std::size_t>(
        std::find_if(ahead.begin(), ahead.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) -
        ahead.begin());
    std::string text = ahead.substr(0, ascii);
    if (atHead && !options.keepDeclarations) {
      // Past its head a step holds no declaration: every name is ASCII.
      const std::size_t head = std::min(text.size(), 3 + detail::kDeclarationsWithin);
      const auto rewrites = detail::DeclaringTarget({text.substr(0, head), ahead.size() < kStep && ascii == ahead.size()}, to, result);
      for (auto rewrite = rewrites.rbegin(); rewrite != rewrites.rend(); ++rewrite)
        text.replace(static_cast<std::size_t>(rewrite->offset), static_cast<std::size_t>(rewrite->length), rewrite->name);
    }
    atHead = false;
    lineFeeds += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && output.Write(text.data(), text.size()) != text.size())
      output.Finish(); // throws the write's failure
    if (ascii != 0) {
      std::string skipped(ascii, '\0');
      input.Read(skipped.data(), ascii);
    }
    if (ahead.empty()) {
      output.Finish();
      break;
    }
    if (ascii == ahead.size())
      continue;
    const CharsetDecision rest = CharsetEncoding::DecideCharset(input);
    if (!rest.Answered())
      throw UndecidedCharset(input.Position() - start, rest.reason);
    ConversionOptions restOptions = options;
    restOptions.keepDeclarations = true; // the text's head, if it has one, lay before
    const std::uint64_t restStart = input.Position() - start;
    ConversionResult converted;
    try {
      converted = CharsetEncoding::Convert(input, output, rest.charset == "ASCII" ? CharsetEncoding::UTF8 : rest.charset,
                                           to, restOptions);
    } catch (const UnrepresentableCharacter& refused) {
      // Told from where this conversion began, as any other's.
      throw UnrepresentableCharacter(refused.charset(), refused.code_point(), lineFeeds + refused.line(),
                                     restStart + refused.byte_offset());
    }
    result.bytesLeftOut = converted.bytesLeftOut;
    result.charactersReplaced = converted.charactersReplaced;
    result.charactersDropped = converted.charactersDropped;
    result.kernelPath = converted.kernelPath;
    break;
  }
  result.bytesWritten = output.Accepted() - written;
  result.bytesRead = input.Position() - start;
  return result;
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
  if (choice.basis != DecisionBasis::Named && choice.decision.asciiSoFar && KeepsAscii(to))
    return ConvertAfterAscii(input, output, to, options);
  return Convert(input, output, choice.charset, to, options);
}

} // namespace Tarsel::Core
