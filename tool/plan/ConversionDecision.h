#pragma once

#include <stdexcept>
#include <string>

#include <CharsetRecode/CharsetDecision.h>
#include <Tarsel/Core/DataInputFile.h>

namespace charset_recode {

// A conversion that the decision does not allow; what() says why and what
// to type.
class Refusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The decision to-utf8 acts on: the library's, over its default sample, the
// language fallback never answering; it may have no answer. Where a charset
// is `named`, by the file's head alone: whether it is Unicode or binary.
Tarsel::Core::CharsetDecision ConversionDecisionOf(Tarsel::Core::DataInputFile& input, bool named);

// The same, throwing Refusal when there is no answer.
Tarsel::Core::CharsetDecision DecideConversion(Tarsel::Core::DataInputFile& input);

// Whether the decision found binary data, which is no text in any charset:
// a file to-utf8 leaves alone without a failure.
bool IsBinary(const Tarsel::Core::CharsetDecision& decision);

// The charset to convert from: ASCII is read as UTF-8, which it is a part
// of, so that all of the input is checked to be UTF-8.
std::string ConversionCharset(const Tarsel::Core::CharsetDecision& decision);

} // namespace charset_recode
