/*
 * Settles which charset a conversion reads its input as, and turns a decision without an answer
 * into a Refusal.
 */
#include "ConversionDecision.h"

#include <CharsetRecode/CharsetEncoding.h>

#include "DecisionText.h"

namespace charset_recode {

using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;

CharsetDecision DecideConversion(Tarsel::Core::DataInputFile& input) {
  CharsetDecision decision = CharsetEncoding::DecideCharset(input, Tarsel::Core::DecisionOptions());
  if (!decision.Answered())
    throw Refusal(RefusalText(decision));
  return decision;
}

std::string ConversionCharset(const CharsetDecision& decision) {
  // ASCII bytes mean the same in UTF-8, so the wider name loses nothing.
  return decision.charset == "ASCII" ? CharsetEncoding::UTF8 : decision.charset;
}

} // namespace charset_recode
