// One decision of the charset to read an input as, with its evidence.

#include <algorithm>
#include <cstdint>
#include <string>

#include <Tarsel/Core/DataInputFile.h>

#include <CharsetRecode/CharsetDecision.h>
#include <CharsetRecode/CharsetEncoding.h>
#include "../detail/UnmarkedUnicode.h"
#include "CandidateReadings.h"
#include "CandidateVerdict.h"
#include "CharsetRegistry.h"
#include "DeclaredCharset.h"
#include "DecisionWeights.h"
#include "InputScan.h"
#include "MixedCharsets.h"
#include "SevenBitDesignations.h"
#include "TextCharacters.h"

namespace Tarsel::Core {

namespace {

using decision::InputScan;

void NoAnswer(CharsetDecision& decision, const std::string& reason) {
  decision.charset.clear();
  decision.reason = reason;
}

std::string NonAsciiBytes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " non-ASCII byte" : " non-ASCII bytes");
}

std::string Lines(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

// UTF-16 of CJK text without ASCII holds no zero byte, and its bytes look
// like controls or like a legacy charset: what nothing else reads may be it.
bool AnswerWithCjkUtf16(CharsetDecision& decision, const std::string& head, bool cut) {
  if (head.find('\0') != std::string::npos)
    return false;
  const detail::UnicodeVerdict wide = detail::UnmarkedUnicode(head, cut, false);
  if (wide.charset.empty())
    return false;
  decision.charset = wide.charset;
  decision.reason = wide.reason;
  decision.candidates.clear();
  return true;
}

std::uint64_t BinaryBytes(const std::string& head) {
  const bool shifts = head.find("\x1B$)C") != std::string::npos; // ISO-2022-KR shifts between its sets
  std::uint64_t binary = 0;
  for (const char byte : head)
    binary += decision::IsBinaryByte(static_cast<std::uint8_t>(byte), shifts);
  return binary;
}

// What weighing a sample came to, beyond the decision itself.
struct Weighed {
  // The two likeliest readings of different text, for a tie to be broken
  // between.
  std::vector<std::string> tied;
  // Two pages in one file: no one charset reads it, the user's neither.
  bool twoCharsets = false;
};

Weighed WeighSample(CharsetDecision& decision, const InputScan& scan, const std::string& sample, bool cut,
                    const decision::CharsetRow* declared);

// The charset of part of a file's text, by its own bytes; `otherwise`
// when they do not settle it.
std::string CharsetOfPart(const std::string& text, const std::string& otherwise) {
  InputScan part;
  part.sample = text;
  for (const char byte : text) {
    part.present[static_cast<unsigned char>(byte)] = true;
    part.nonAscii += static_cast<unsigned char>(byte) >> 7;
  }
  CharsetDecision decision;
  WeighSample(decision, part, part.sample, false, nullptr);
  return decision.Answered() ? decision.charset : otherwise;
}

// The candidates weighed over `sample`, into `decision`.
Weighed WeighSample(CharsetDecision& decision, const InputScan& scan, const std::string& sample, bool cut,
                    const decision::CharsetRow* declared) {
  const std::vector<decision::CandidateReading> readings = decision::ReadCandidates(scan, sample, cut, declared);
  decision::CandidateVerdict verdict = decision::Weigh(readings, scan, declared);
  decision.candidates = std::move(verdict.candidates);
  decision.marginBits = verdict.marginBits;
  if (verdict.chosen != nullptr && verdict.chosen->row != declared) {
    const decision::TwoCharsets two = decision::FindTwoCharsets(
        sample.substr(0, decision::weights::kScoredBytes), *verdict.chosen, readings, scan);
    if (two.Found()) {
      NoAnswer(decision, CharsetOfPart(two.firstText, two.first->name) + " in " + Lines(two.firstLines) + " and " +
                             CharsetOfPart(two.secondText, two.second->name) + " in " + Lines(two.secondLines) +
                             ": two charsets in one file");
      decision.marginBits = 0;
      return {{}, true};
    }
  }
  if (verdict.chosen == nullptr) {
    NoAnswer(decision, verdict.reason + " (" + NonAsciiBytes(decision.nonAsciiBytes) + ")");
    if (verdict.best != nullptr) {
      decision.language = verdict.best->language->tag;
      decision.languageName = verdict.best->language->name;
    }
    Weighed weighed;
    for (const decision::CandidateReading* reading : {verdict.best, verdict.runnerUp})
      if (reading != nullptr)
        weighed.tied.push_back(reading->row->name);
    return weighed;
  }
  decision.charset = verdict.chosen->row->name;
  decision.language = verdict.chosen->language->tag;
  decision.languageName = verdict.chosen->language->name;
  decision.bitsPerCharacter = decision::BitsPerCharacter(*verdict.chosen);
  if (verdict.chosen->row == declared)
    decision.reason = "declared in the input";
  if (verdict.runnerUp == nullptr)
    decision.marginBits = 0;
  return {};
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
  const std::string first = input.Peek(4);
  if (first.empty()) {
    decision.basis = DecisionBasis::EmptyInput;
    decision.charset = "ASCII";
    return decision;
  }
  if (std::string mark = CheckStringForUnicode(first); !mark.empty()) {
    decision.basis = DecisionBasis::Mark;
    decision.bytesExamined = mark == UTF8 ? 3 : mark == UTF16_LE || mark == UTF16_BE ? 2 : 4;
    decision.charset = std::move(mark);
    return decision;
  }

  // Unicode without a mark and binary data are told by the head: a regular
  // file is looked through whole only when they are not.
  InputScan scan = decision::ScanInput(input, options.sampleSize, false);
  decision.bytesExamined = scan.examined;
  decision.nonAsciiBytes = scan.nonAscii;

  const detail::UnicodeVerdict unicode = detail::UnmarkedUnicode(scan.head, scan.headCut);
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
  if (const std::uint64_t binary = BinaryBytes(scan.head); binary >= 2 && binary * 64 > scan.head.size()) {
    if (!AnswerWithCjkUtf16(decision, scan.head, scan.headCut)) {
      NoAnswer(decision, "binary data (" + std::to_string(binary) + " control bytes in " +
                             std::to_string(scan.head.size()) + ")");
      decision.binaryData = true;
    }
    return decision;
  }

  if (options.wholeFile && input.StatusAtOpen().IsRegular()) {
    scan = decision::ScanInput(input, options.sampleSize, true);
    decision.bytesExamined = scan.examined;
    decision.nonAsciiBytes = scan.nonAscii;
    if (scan.holeAt != UINT64_MAX) {
      NoAnswer(decision, "binary data (a hole from byte " + std::to_string(scan.holeAt) + ", zeros)");
      decision.binaryData = true;
      return decision;
    }
  }
  const bool sevenBit = decision::HasSevenBitDesignations(scan.head);
  if (decision.nonAsciiBytes == 0 && !sevenBit) {
    decision.charset = "ASCII";
    // A stream, or a file looked at by its head, is examined only as far as
    // it was held.
    decision.asciiSoFar = (!options.wholeFile || !input.StatusAtOpen().IsRegular()) && scan.headCut;
    return decision;
  }
  if (scan.utf8Lines != 0 && scan.otherLines == 0 && decision.nonAsciiBytes != 0) {
    decision.charset = UTF8;
    return decision;
  }

  // Unicode is all that is asked: what cannot be CJK UTF-16 either is not
  // weighed. (What can be, only the weighing tells from a legacy CJK page.)
  if (options.unicodeOnly) {
    CharsetDecision probe = decision;
    if (!AnswerWithCjkUtf16(probe, scan.head, scan.headCut)) {
      NoAnswer(decision, "no Unicode, and its charset not weighed (" + NonAsciiBytes(decision.nonAsciiBytes) + ")");
      return decision;
    }
  }
  const decision::DeclaredCharset declared = decision::FindDeclaredCharset(scan.head, !scan.headCut);
  const decision::CharsetRow* declaredRow = declared.row;
  if (scan.utf8Lines != 0 && scan.otherLines != 0) {
    // One part UTF-8, another not: no one charset reads both. The other
    // part's charset, by its own bytes.
    const std::string otherCharset = CharsetOfPart(scan.otherText, "another charset");
    NoAnswer(decision, "UTF-8 in " + Lines(scan.utf8Lines) + " and " + otherCharset + " in " + Lines(scan.otherLines) +
                           ": two charsets in one file");
    decision.language.clear();
    decision.languageName.clear();
    decision.candidates.clear();
    return decision;
  }
  const Weighed weighed = WeighSample(decision, scan, scan.sample, scan.sampleCut, declaredRow);
  if (weighed.twoCharsets)
    return decision;
  const std::vector<std::string>& tied = weighed.tied;
  if (decision.nonAsciiBytes == 0 && !decision.Answered()) {
    // Escapes that designate no set, or text between them that no seven-bit
    // charset reads: ASCII, as every other byte is.
    decision = CharsetDecision{};
    decision.bytesExamined = scan.examined;
    decision.charset = "ASCII";
    return decision;
  }
  if (!declared.name.empty() && decision.charset != (declaredRow ? declaredRow->name : "")) {
    const std::string ignored = "the input declares " + declared.name + ", which does not read it";
    decision.reason = decision.reason.empty() ? ignored : decision.reason + "; " + ignored;
  }

  std::string userCharset;
  if (options.languageBreaksTies || options.languageFallback)
    userCharset = UserLanguageCharset();
  if (!decision.Answered() && options.languageBreaksTies && !userCharset.empty()) {
    // The user's language reads it as one of the two likeliest readings.
    const decision::CharsetRow* row = decision::FindCharset(userCharset);
    if (row != nullptr && std::find(tied.begin(), tied.end(), row->name) != tied.end()) {
      decision.charset = row->name;
      decision.languageBrokeTie = true;
      decision.reason = "the user's language reads it as " + userCharset + " does";
    }
  }
  if (!decision.Answered())
    AnswerWithCjkUtf16(decision, scan.head, scan.headCut);
  if (!decision.Answered() && options.languageFallback && !userCharset.empty()) {
    decision.basis = DecisionBasis::LanguageFallback;
    decision.charset = userCharset;
  }
  return decision;
}

} // namespace Tarsel::Core
