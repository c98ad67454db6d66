// One decision of the charset to read an input as, with its evidence.

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <Tarsel/Core/DataInputFile.h>

#include <CharsetRecode/CharsetDecision.h>
#include "CharsetEncoding.h"
#include "detail/CandidateWeighing.h"
#include "detail/ReusedDetector.h"
#include "detail/UnmarkedUnicode.h"

namespace Tarsel::Core {

namespace {

// Bytes that text holds only in binary data: zero and the C0 controls other
// than tab, line and page breaks, escape (ISO-2022) and DOS's end of file.
bool IsBinaryByte(unsigned char byte) {
  return byte < 0x20 ? !(byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' ||
                         byte == 0x1A || byte == 0x1B)
                     : byte == 0x7F;
}

// Seven-bit charsets that announce themselves: ISO-2022's escapes, HZ's "~{".
bool MayBeSevenBitCharset(const std::string& sample) {
  return sample.find('\x1B') != std::string::npos || sample.find("~{") != std::string::npos;
}

// What the detector is given: its answer is settled long before this many
// bytes of text, and it reads only some 4 MB a second.
constexpr std::size_t kDetectorBytes = 4096;

void NoAnswer(CharsetDecision& decision, const std::string& reason) {
  decision.charset.clear();
  decision.reason = reason;
}

// UTF-16 of CJK text without ASCII holds no zero byte, and its bytes look
// like controls or like a legacy charset: what nothing else reads may be it.
bool AnswerWithCjkUtf16(CharsetDecision& decision, const std::string& sample, bool cut) {
  if (sample.find('\0') != std::string::npos)
    return false;
  const detail::UnicodeVerdict wide = detail::UnmarkedUnicode(sample, cut, false);
  if (wide.charset.empty())
    return false;
  decision.charset = wide.charset;
  decision.reason = wide.reason;
  decision.candidates.clear();
  return true;
}

} // namespace

const char* DecisionBasisName(DecisionBasis basis) {
  switch (basis) {
  case DecisionBasis::Mark:
    return "mark";
  case DecisionBasis::EmptyInput:
    return "empty input";
  case DecisionBasis::Content:
    return "content";
  case DecisionBasis::LanguageFallback:
    return "language fallback";
  }
  return "content";
}

CharsetDecision CharsetEncoding::DecideCharset(DataInputFile& input, const DecisionOptions& options) {
  CharsetDecision decision;
  const std::string head = input.Peek(4);
  if (head.empty()) {
    decision.basis = DecisionBasis::EmptyInput;
    decision.charset = "ASCII";
    return decision;
  }
  if (std::string mark = CheckStringForUnicode(head); !mark.empty()) {
    decision.basis = DecisionBasis::Mark;
    decision.bytesExamined = mark == UTF8 ? 3 : mark.size() == UTF16_LE.size() ? 2 : 4;
    decision.charset = std::move(mark);
    return decision;
  }

  const std::uint64_t wanted = std::max<std::uint64_t>(options.sampleSize, 1);
  const std::string sample = input.Peek(wanted);
  // The input may go on past a full sample, inside a character.
  const bool cut = sample.size() == wanted;
  decision.bytesExamined = sample.size();
  std::uint64_t binary = 0;
  for (const char byte : sample) {
    const auto value = static_cast<unsigned char>(byte);
    decision.nonAsciiBytes += value >= 0x80;
    binary += IsBinaryByte(value);
  }

  const detail::UnicodeVerdict unicode = detail::UnmarkedUnicode(sample, cut);
  if (!unicode.charset.empty()) {
    decision.charset = unicode.charset;
    decision.reason = unicode.reason;
    return decision;
  }
  if (unicode.ambiguous) {
    NoAnswer(decision, unicode.reason);
    return decision;
  }
  // A stray zero byte leaves text text; many, or other controls, do not.
  if (binary >= 2 && binary * 64 > sample.size()) {
    if (!AnswerWithCjkUtf16(decision, sample, cut))
      NoAnswer(decision, "binary data (" + std::to_string(binary) + " control bytes in " +
                             std::to_string(sample.size()) + ")");
    return decision;
  }
  if (decision.nonAsciiBytes == 0 && !MayBeSevenBitCharset(sample)) {
    decision.charset = "ASCII";
    return decision;
  }
  if (detail::IsMultiByteUtf8(sample, cut)) {
    decision.charset = UTF8;
    return decision;
  }

  // The detector names a candidate, which the whole sample then has to bear
  // out: it reads from the first non-ASCII byte (past any XML or HTML
  // header), and no more than it needs.
  const std::size_t firstNonAscii = static_cast<std::size_t>(
      std::find_if(sample.begin(), sample.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) -
      sample.begin());
  const std::size_t from = firstNonAscii == sample.size() ? 0 : firstNonAscii - std::min<std::size_t>(firstNonAscii, 64);
  std::string judged = sample.substr(from, kDetectorBytes);
  judged.erase(std::remove(judged.begin(), judged.end(), '\0'), judged.end());
  decision.detected = detail::ReusedDetectorAnswer(judged);
  const bool fallbackMayAnswer = options.languageFallback;
  std::string userCharset;
  if (options.languageBreaksTies || fallbackMayAnswer)
    userCharset = DetectCharsetEncodingImpl(ioPath(""), "");

  if (decision.detected.empty() || ::strcasecmp(decision.detected.c_str(), "ASCII") == 0 ||
      ::strcasecmp(decision.detected.c_str(), "UTF-8") == 0) {
    NoAnswer(decision, decision.detected.empty() ? "the content names no charset (" + detail::NonAsciiBytes(decision.nonAsciiBytes) + ")"
                                                 : "not " + decision.detected + ", though the detector says so (" +
                                                       detail::NonAsciiBytes(decision.nonAsciiBytes) + ")");
  } else {
    detail::Weighing weighing = detail::WeighCandidates(decision.detected, sample, cut, decision.nonAsciiBytes,
                                                        options.languageBreaksTies ? userCharset : std::string());
    decision.charset = std::move(weighing.charset);
    decision.candidates = std::move(weighing.candidates);
    decision.reason = std::move(weighing.reason);
    decision.languageBrokeTie = weighing.languageBrokeTie;
  }
  if (!decision.Answered())
    AnswerWithCjkUtf16(decision, sample, cut);
  if (!decision.Answered() && fallbackMayAnswer && !userCharset.empty()) {
    decision.basis = DecisionBasis::LanguageFallback;
    decision.charset = userCharset;
  }
  return decision;
}

} // namespace Tarsel::Core
