#pragma once

#include <string>

#include <CharsetRecode/CharsetDecision.h>

namespace charset_recode {

// The charset decided, or "unknown".
std::string PlainDecision(const Tarsel::Core::CharsetDecision& decision);

// The same with how it was reached and its evidence, on one line:
// "WINDOWS-1251 (content; 182 bytes examined, 151 non-ASCII; detector said
// WINDOWS-1251; KOI8-R lost: reads it less plausibly ...)".
std::string VerboseDecision(const Tarsel::Core::CharsetDecision& decision);

// Why a conversion was refused and what to type: "cannot tell ISO-8859-2
// from WINDOWS-1250 (3 non-ASCII bytes); name it with --from".
std::string RefusalText(const Tarsel::Core::CharsetDecision& decision);


// One JSON object: the file and its decision, or the file and its error.
std::string JsonDecision(const std::string& file, const Tarsel::Core::CharsetDecision& decision);
std::string JsonNamed(const std::string& file, const std::string& charset); // --from
std::string JsonError(const std::string& file, const std::string& error);
std::string JsonSkipped(const std::string& file, const std::string& reason); // -r passed it by

} // namespace charset_recode
