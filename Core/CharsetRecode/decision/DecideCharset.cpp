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
// like controls or like a legacy charset: whether its units read so.
bool MayBeCjkUtf16(const std::string& head, bool cut) {
  if (!decision::MayBeUtf16WithoutZeroBytes(head.substr(0, decision::weights::kScoredBytes)))
    return false;
  const detail::UnicodeVerdict wide = detail::UnmarkedUnicode(head, cut, false);
  return !wide.charset.empty();
}

// Unicode without a mark, answered when the models read its text as a
// language, or when most of it is ASCII, whose zero bytes alone tell it:
// every legacy charset reads them as controls. Characters that no model
// holds say nothing, as no other reading competes.
bool AnswerWithUnicode(CharsetDecision& decision, const std::string& charset, const std::string& head,
                       const std::string& evidence) {
  const decision::CandidateReading reading = decision::ReadUnicode(charset, head, true);
  if (!reading.Viable())
    return false;
  const auto ascii = static_cast<std::size_t>(
      std::count_if(reading.text.begin(), reading.text.end(), [](char32_t c) { return c < 0x80; }));
  if (reading.units != 0 && !decision::Plausible(reading) && ascii * 2 < reading.text.size())
    return false;
  decision.charset = charset;
  decision.reason = evidence;
  decision.candidates.clear();
  if (reading.units != 0) {
    decision.language = reading.language->tag;
    decision.languageName = reading.language->name;
    decision.bitsPerCharacter = decision::BitsPerCharacter(reading);
  }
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
  // The declared charset's reading, when the text set it aside.
  std::string declaredReads;
};

Weighed WeighSample(CharsetDecision& decision, const InputScan& scan, const std::string& sample, bool cut,
                    const decision::CharsetRow* declared);

// The charset of part of a file's text, by its own bytes; `otherwise`
// when they do not settle it.
std::string CharsetOfPart(const std::string& text, const std::string& otherwise) {
  const InputScan part = decision::SampleOf(text);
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
  const std::string declaredReads = verdict.declaredReads;
  if (verdict.chosen != nullptr && verdict.chosen->row != declared) {
    const decision::TwoCharsets two = decision::FindTwoCharsets(
        sample.substr(0, decision::weights::kScoredBytes), *verdict.chosen, readings, scan);
    if (two.Found()) {
      NoAnswer(decision, CharsetOfPart(two.firstText, two.first->name) + " in " + Lines(two.firstLines) + " and " +
                             CharsetOfPart(two.secondText, two.second->name) + " in " + Lines(two.secondLines) +
                             ": two charsets in one file");
      decision.marginBits = 0;
      return {{}, true, {}};
    }
  }
  if (verdict.chosen == nullptr) {
    NoAnswer(decision, verdict.reason + " (" + NonAsciiBytes(decision.nonAsciiBytes) + ")");
    if (verdict.best != nullptr) {
      decision.language = verdict.best->language->tag;
      decision.languageName = verdict.best->language->name;
    }
    Weighed weighed;
    weighed.declaredReads = declaredReads;
    for (const decision::CandidateReading* reading : {verdict.best, verdict.runnerUp})
      if (reading != nullptr)
        weighed.tied.push_back(reading->row->name);
    for (const decision::CandidateReading* reading : verdict.unseparated)
      decision.unseparated.push_back(reading->row->name);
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
  Weighed weighed;
  weighed.declaredReads = declaredReads;
  return weighed;
}

// Whether the lines of a file that are valid UTF-8, beside lines that are
// not, are a part of their own: enough of them, read as UTF-8 plausibly,
// and far likelier so, by the models' margin, than as `otherCharset`, in
// which the rest of the file is written. Else they are that charset's text
// whose bytes happen to be valid UTF-8 ("дії" in WINDOWS-1251).
bool Utf8LinesAreAPart(const InputScan& scan, const std::string& otherCharset) {
  std::uint64_t nonAscii = 0;
  for (const char byte : scan.utf8Text)
    nonAscii += static_cast<unsigned char>(byte) >> 7;
  if (nonAscii < decision::weights::kLeastUtf8PartBytes)
    return false;
  const decision::CandidateReading utf8 = decision::ReadUnicode(CharsetEncoding::UTF8, scan.utf8Text, false);
  if (!utf8.Viable() || !decision::Plausible(utf8))
    return false;
  const decision::CharsetRow* other = decision::FindCharset(otherCharset);
  if (other == nullptr)
    return true;
  const InputScan part = decision::SampleOf(scan.utf8Text);
  for (const decision::CandidateReading& reading : decision::ReadCandidates(part, part.sample, false, other))
    if (reading.row == other && reading.Viable() && reading.language != nullptr)
      return double(reading.Total()) - double(utf8.Total()) >=
             decision::RequiredMarginBits(utf8) * decision::weights::kCostUnitsPerBit;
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
  case DecisionBasis::Named:
    return "named";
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

  // Read by the models as every other reading; one they read as no
  // language is the binary data's to tell.
  const detail::UnicodeVerdict unicode = detail::UnmarkedUnicode(scan.head, scan.headCut);
  if (!unicode.charset.empty() && AnswerWithUnicode(decision, unicode.charset, scan.head, unicode.reason))
    return decision;
  if (unicode.ambiguous) {
    // Both byte orders read as text, with as much ASCII: the models tell
    // them apart, or no one does.
    const decision::CandidateReading little = decision::ReadUnicode(UTF16_LE, scan.head, false);
    const decision::CandidateReading big = decision::ReadUnicode(UTF16_BE, scan.head, false);
    const bool littleLeads = little.Viable() && decision::Plausible(little) &&
                             (!big.Viable() || double(big.Total()) - double(little.Total()) >=
                                                   decision::RequiredMarginBits(little) * decision::weights::kCostUnitsPerBit);
    const bool bigLeads = big.Viable() && decision::Plausible(big) &&
                          (!little.Viable() || double(little.Total()) - double(big.Total()) >=
                                                   decision::RequiredMarginBits(big) * decision::weights::kCostUnitsPerBit);
    if ((littleLeads || bigLeads) &&
        AnswerWithUnicode(decision, littleLeads ? UTF16_LE : UTF16_BE, scan.head, unicode.reason))
      return decision;
    NoAnswer(decision, unicode.reason);
    decision.unseparated = {UTF16_LE, UTF16_BE};
    return decision;
  }
  // A stray zero byte leaves text text; many, or other controls, do not.
  if (const std::uint64_t binary = BinaryBytes(scan.head); binary >= 2 && binary * 64 > scan.head.size()) {
    // CJK UTF-16 whose units' low bytes are controls; no legacy reading
    // competes with it.
    const detail::UnicodeVerdict wide =
        scan.head.find('\0') == std::string::npos ? detail::UnmarkedUnicode(scan.head, scan.headCut, false)
                                                  : detail::UnicodeVerdict{};
    if (wide.charset.empty() || !AnswerWithUnicode(decision, wide.charset, scan.head, wide.reason)) {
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
    if (!MayBeCjkUtf16(scan.head, scan.headCut)) {
      NoAnswer(decision, "no Unicode, and its charset not weighed (" + NonAsciiBytes(decision.nonAsciiBytes) + ")");
      return decision;
    }
  }
  const decision::DeclaredCharset declared = decision::FindDeclaredCharset(scan.head, !scan.headCut);
  const decision::CharsetRow* declaredRow = declared.row;
  const std::string otherCharset =
      scan.utf8Lines != 0 && scan.otherLines != 0 ? CharsetOfPart(scan.otherText, "another charset") : "";
  if (!otherCharset.empty() && Utf8LinesAreAPart(scan, otherCharset)) {
    // One part UTF-8, another not: no one charset reads both. The other
    // part's charset, by its own bytes.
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
  if (options.unicodeOnly && decision.Answered() && decision.charset.rfind("UTF-", 0) != 0) {
    // A legacy page read it best: no Unicode, which is all that was asked.
    NoAnswer(decision, "no Unicode, and its charset not weighed (" + NonAsciiBytes(decision.nonAsciiBytes) + ")");
    return decision;
  }
  const std::vector<std::string>& tied = weighed.tied;
  if (decision.nonAsciiBytes == 0 && !decision.Answered()) {
    // Escapes that designate no set, or text between them that no seven-bit
    // charset reads: ASCII, as every other byte is.
    decision = CharsetDecision{};
    decision.bytesExamined = scan.examined;
    decision.charset = "ASCII";
    return decision;
  }
  if (!weighed.declaredReads.empty()) {
    // Set aside by the text: what its reading is, and what read it instead.
    std::string aside = "its declaration says " + declared.name + ", which " + weighed.declaredReads;
    if (decision.Answered())
      aside += "; " + decision.charset + " reads it as " + decision.languageName;
    decision.reason = decision.reason.empty() ? aside : decision.reason + "; " + aside;
  } else if (!declared.name.empty() && decision.charset != (declaredRow ? declaredRow->name : "")) {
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
      decision.unseparated.clear();
      decision.reason = "the user's language reads it as " + userCharset + " does";
    }
  }
  if (!decision.Answered() && options.languageFallback && !userCharset.empty()) {
    decision.basis = DecisionBasis::LanguageFallback;
    decision.charset = userCharset;
  }
  return decision;
}

} // namespace Tarsel::Core
