#include "plan/ConversionDecision.h"

#include <CharsetRecode/CharsetEncoding.h>

#include "report/DecisionText.h"

namespace charset_recode {

using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;

CharsetDecision ConversionDecisionOf(Tarsel::Core::DataInputFile& input, bool named) {
  Tarsel::Core::DecisionOptions options;
  // A named charset needs only whether the file is Unicode or binary data,
  // which its head tells: the whole file is not looked through first.
  options.wholeFile = !named;
  options.unicodeOnly = named;
  return CharsetEncoding::DecideCharset(input, options);
}

CharsetDecision DecideConversion(Tarsel::Core::DataInputFile& input) {
  CharsetDecision decision = ConversionDecisionOf(input, false);
  if (!decision.Answered())
    throw Refusal(RefusalText(decision));
  return decision;
}

bool IsBinary(const CharsetDecision& decision) {
  return decision.binaryData;
}

std::string ConversionCharset(const CharsetDecision& decision) {
  return decision.charset == "ASCII" ? CharsetEncoding::UTF8 : decision.charset;
}

} // namespace charset_recode
