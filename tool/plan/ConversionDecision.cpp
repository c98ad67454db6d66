#include "plan/ConversionDecision.h"

#include <CharsetRecode/CharsetEncoding.h>

#include "report/DecisionText.h"

namespace charset_recode {

using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;

CharsetDecision ConversionDecisionOf(Tarsel::Core::DataInputFile& input) {
  return CharsetEncoding::DecideCharset(input, Tarsel::Core::DecisionOptions());
}

CharsetDecision DecideConversion(Tarsel::Core::DataInputFile& input) {
  CharsetDecision decision = ConversionDecisionOf(input);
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
