// The conversion policy: how an input is read to convert it to UTF-8, what
// a named charset yields to, and when the input is refused. The tool and
// the Python binding both convert by it and keep no rule of their own.

#include <CharsetRecode/ConversionChoice.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <Tarsel/Core/DataInputFile.h>

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/CharsetErrors.h>
#include "decision/NamedReading.h"

namespace Tarsel::Core {

namespace {

// A charset's name as its spellings share it: "utf_16le" is "UTF16LE".
std::string Key(const std::string& name) {
  std::string key;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A Unicode form: its text is what it is, no language to check it by here.
bool NamesUnicode(const std::string& key) { return StartsWith(key, "UTF") || StartsWith(key, "UCS"); }

// A Unicode form of two- or four-byte units, whose text holds zero bytes:
// what makes other inputs binary data is its ordinary text.
bool NamesWideUnicode(const std::string& key) {
  for (const char* wide : {"UTF16", "UTF32", "UCS2", "UCS4"})
    if (StartsWith(key, wide))
      return true;
  return false;
}

std::string Bits(double bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bits);
  return text;
}

// The charset a conversion reads a decided input as: ASCII is part of
// UTF-8, and read as UTF-8 all of it is checked to be.
std::string ReadAsFor(const CharsetDecision& decision) {
  return decision.charset == "ASCII" ? CharsetEncoding::UTF8 : decision.charset;
}

// The decision's answer, as a conversion reads it.
ConversionChoice Decided(CharsetDecision decision) {
  ConversionChoice choice;
  choice.decision = std::move(decision);
  const CharsetDecision& decided = choice.decision;
  choice.basis = decided.basis;
  if (decided.binaryData) {
    choice.refusal = ConversionRefusal::BinaryData;
    choice.reason = decided.reason;
  } else if (!decided.Answered()) {
    choice.refusal = ConversionRefusal::Undecided;
    choice.reason = decided.reason.empty() ? "cannot tell its encoding" : decided.reason;
  } else {
    choice.charset = ReadAsFor(decided);
  }
  return choice;
}

bool IsWideUnicode(const std::string& charset) {
  return charset == CharsetEncoding::UTF16_LE || charset == CharsetEncoding::UTF16_BE ||
         charset == CharsetEncoding::UTF32_LE || charset == CharsetEncoding::UTF32_BE;
}

// The named charset held to the text: it stands unless it reads the text
// as no language while another charset reads it confidently. Its own
// reading comes first; the others are weighed only when it fails. Text
// that reads as UTF-16 or UTF-32 may hold no byte from 0x80 for it to be
// scored by: a byte-oriented charset reads its units as control
// characters, which is no language either.
void CheckNamed(DataInputFile& input, const std::string& from, bool wideByContent, ConversionChoice& choice) {
  const decision::NamedReading named = decision::ReadAsNamed(input, from, DecisionOptions().sampleSize);
  if (named.scored ? named.plausible : !wideByContent)
    return;
  const bool controls = !named.scored || named.controls;
  CharsetDecision weighed = CharsetEncoding::DecideCharset(input);
  if (weighed.basis != DecisionBasis::Content)
    return;
  // Readings too close to tell apart still read it as their language: the
  // likeliest of them stands against the name as an answer would.
  const std::string other = weighed.Answered()          ? weighed.charset
                            : weighed.unseparated.empty() ? std::string()
                                                          : weighed.unseparated.front();
  if (other.empty() || Key(other) == Key(from))
    return;
  // A reading of the same text is the name's own; one that is not far
  // likelier leaves the name standing.
  if (named.scored && (decision::ReadsTheSame(named, other) || (!controls && !decision::LeadsFar(named, other))))
    return;
  choice.refusal = ConversionRefusal::NamedReadsNoLanguage;
  choice.reason = from + " reads it as no language (" +
                  (controls ? std::string("control characters") : Bits(named.bitsPerCharacter) + " bits a character") +
                  "); " + other + " reads it as " +
                  (weighed.languageName.empty() ? std::string("text") : weighed.languageName);
  choice.decision = std::move(weighed);
}

} // namespace

bool ConversionChoice::IsUtf8() const {
  return Converts() && basis != DecisionBasis::Named && charset == CharsetEncoding::UTF8 && !decision.asciiSoFar;
}

bool ConversionChoice::LeavesAsItIs(std::optional<bool> mark) const {
  return IsUtf8() && (!mark || (basis == DecisionBasis::Mark) == *mark);
}

ConversionChoice CharsetEncoding::ChooseConversion(DataInputFile& input, const std::string& from,
                                                   const ChoiceOptions& options) {
  if (from.empty())
    return Decided(DecideCharset(input));
  if (!ConvertsFrom(from))
    throw UnsupportedCharset(from);
  // Whether it is Unicode or binary data, its head tells: the whole file is
  // not looked through for a charset that is named.
  DecisionOptions head;
  head.wholeFile = false;
  head.unicodeOnly = true;
  CharsetDecision decision = DecideCharset(input, head);
  const std::string key = Key(from);
  const bool utf8 = ReadAsFor(decision) == UTF8 && !decision.asciiSoFar;
  if (decision.basis == DecisionBasis::Mark || (decision.binaryData && !NamesWideUnicode(key)) ||
      (utf8 && !options.rereadUtf8))
    return Decided(std::move(decision));
  ConversionChoice choice;
  choice.charset = from;
  choice.basis = DecisionBasis::Named;
  // A content that reads as a Unicode form is no answer here, only
  // evidence against the name.
  const bool wideByContent = decision.basis == DecisionBasis::Content && IsWideUnicode(decision.charset);
  const bool text = (decision.nonAsciiBytes != 0 || wideByContent) && !decision.binaryData;
  choice.decision = std::move(decision);
  if (text && !options.force && !NamesUnicode(key))
    CheckNamed(input, from, wideByContent, choice);
  return choice;
}

ConversionResult CharsetEncoding::ConvertToUtf8(DataInputFile& input, DataOutputFile& output,
                                                const ConversionChoice& choice, const ConversionOptions& options) {
  if (!choice.Converts())
    throw std::invalid_argument("a refused input is not converted: " + choice.reason);
  // ASCII as far as a stream's head went is decided again where its text
  // begins, as it converts.
  if (choice.basis != DecisionBasis::Named && choice.decision.asciiSoFar)
    return ConvertToUtf8(input, output, choice.decision, options);
  return ConvertToUtf8(input, output, choice.charset, options);
}

} // namespace Tarsel::Core
