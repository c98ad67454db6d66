#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// What CharsetEncoding::DecideCharset may look at and what it may answer by.
struct CHARSETRECODE_EXPORT DecisionOptions {
  // Bytes of text that the content is judged by, from its first non-ASCII
  // byte wherever it lies (a stream's: within its head); UINT64_MAX for all
  // of it. Every byte value of a regular file takes part whatever the size.
  std::uint64_t sampleSize = 64 * 1024;
  // When the content names no charset, the legacy code page of the user's
  // interface language answers instead. A guess about the user, not about
  // the input: never for a conversion.
  bool languageFallback = false;
  // When equally plausible charsets read the content as different text, the
  // one that the user's interface language reads it as is taken.
  bool languageBreaksTies = false;
  // A regular file is looked through whole: its first non-ASCII byte
  // wherever it lies, every byte value it holds, which of its lines are
  // UTF-8. False: only its head, as a stream's, for a caller that needs no
  // more than whether it is Unicode or binary data (a named charset).
  bool wholeFile = true;
  // Only whether the input is Unicode (by a mark or by its content), ASCII
  // or binary data: any other content is then no answer, its charset not
  // weighed, for a caller that names the charset of such inputs itself.
  bool unicodeOnly = false;
};

// How a decision was reached.
enum class DecisionBasis {
  Mark,             // a byte-order mark at the head
  EmptyInput,       // nothing at all, which is text in every charset
  Content,          // the content itself, or no answer from it
  LanguageFallback, // the user's interface language, the content saying nothing
  Named,            // the charset the caller named (a conversion's, never a decision's)
};

// A charset weighed against the others, and what became of it.
struct CHARSETRECODE_EXPORT WeighedCandidate {
  std::string charset;
  // Why it lost ("reads 0x96 as a control character"); empty for the
  // charset taken and for those that read the sample as the same text.
  std::string lostBecause;
};

// A decision, with what it was made from.
struct CHARSETRECODE_EXPORT CharsetDecision {
  // The iconv name to read the input as; empty when there is no answer.
  // "ASCII" when every byte examined is ASCII.
  std::string charset;
  DecisionBasis basis = DecisionBasis::Content;
  std::uint64_t bytesExamined = 0;
  std::uint64_t nonAsciiBytes = 0; // among those examined
  // uchardet's answer, where it was asked; the decision weighs every
  // candidate by its language models and asks it no more, so this stays
  // empty (kept for callers that read it).
  std::string detected;
  std::vector<WeighedCandidate> candidates;
  // Why there is no answer, for a person to read ("cannot tell ISO-8859-2
  // from WINDOWS-1250 (3 non-ASCII bytes)"); or, with an answer, what
  // settled it when that is more than the detector's word. Empty otherwise.
  std::string reason;
  // Without an answer, the charsets whose readings the models could not
  // tell apart, the likeliest first: naming any of them reads the input
  // as it reads it.
  std::vector<std::string> unseparated;
  // The user's interface language chose among equally plausible readings.
  bool languageBrokeTie = false;
  // No answer, for the content is binary data: zero bytes in bulk, or
  // controls that text does not hold.
  bool binaryData = false;
  // "ASCII" of a stream that goes on past what was examined: the rest may
  // not be. ConvertToUtf8 by this decision passes the ASCII through and
  // decides again where the text begins.
  bool asciiSoFar = false;
  // The language the content was read as (a tag, "ru", and its name in
  // English, "Russian"): of the answer, or of the likeliest reading when
  // there is none. Empty when no language model took part.
  std::string language;
  std::string languageName;
  // How far the answer's reading led the likeliest reading of other text,
  // in bits of the language models' score (2^bits times as likely); 0 when
  // no other reading came near. Without an answer: how far the likeliest
  // led, too little.
  double marginBits = 0;
  // How likely the answer's text is in its language, in bits a character.
  double bitsPerCharacter = 0;

  bool Answered() const { return !charset.empty(); }
};

// "mark", "empty input", "content", "language fallback", "named".
CHARSETRECODE_EXPORT const char* DecisionBasisName(DecisionBasis basis);

} // namespace Tarsel::Core
