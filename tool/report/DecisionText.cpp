// How the tool shows a decision of the library: plain, verbose, as JSON and
// as the reason for a refusal.

#include "report/DecisionText.h"

#include <cstdio>

#include "report/JsonText.h"

namespace charset_recode {

using Tarsel::Core::CharsetDecision;
using Tarsel::Core::DecisionBasis;
using Tarsel::Core::DecisionBasisName;

namespace {

// Bits of the models' score, to a tenth.
std::string Number(double bits) {
  // The result also goes unquoted into the JSON record, so a unit or a thousands separator added
  // here would break it. 342.14 gives "342.1"; snprintf cuts anything longer than 31 characters
  // instead of overrunning the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bits);
  return text;
}

// Builds the text VerboseDecision puts in parentheses: the basis first, then one clause for each
// fact that is present, each bringing its own "; " so that an absent one leaves no gap.
std::string Evidence(const CharsetDecision& decision) {
  std::string text = DecisionBasisName(decision.basis);
  // For these two the basis is the whole story: counts, candidates and even a reason are left out
  // of the line.
  if (decision.basis == DecisionBasis::Mark || decision.basis == DecisionBasis::EmptyInput)
    return text;
  text += "; " + std::to_string(decision.bytesExamined) + " bytes examined, " +
          std::to_string(decision.nonAsciiBytes) + " non-ASCII";
  if (!decision.detected.empty())
    text += "; detector said " + decision.detected;
  if (decision.Answered() && !decision.languageName.empty()) {
    text += "; read as " + decision.languageName + ", " + Number(decision.bitsPerCharacter) + " bits a character";
    // A margin of zero or less is not told here, while JsonDecision prints it whenever a language
    // is set.
    if (decision.marginBits > 0)
      text += ", " + Number(decision.marginBits) + " bits ahead of any other text";
  }
  if (!decision.reason.empty())
    text += "; " + decision.reason;
  // The first few that lost, for a line a person reads; --json has them all.
  constexpr std::size_t kShown = 3;
  std::size_t lost = 0;
  // The count must go on past kShown, since the line after the loop needs the total: with five
  // losers, three are named and "2 more lost" follows. A candidate with no lostBecause is not
  // counted, as the test for it comes before the increment.
  for (const auto& candidate : decision.candidates)
    if (!candidate.lostBecause.empty() && ++lost <= kShown)
      text += "; " + candidate.charset + " lost: " + candidate.lostBecause;
  if (lost > kShown)
    text += "; " + std::to_string(lost - kShown) + " more lost";
  if (decision.languageBrokeTie)
    text += "; the user's language broke a tie";
  return text;
}

} // namespace

std::string PlainDecision(const CharsetDecision& decision) {
  return decision.Answered() ? decision.charset : "unknown";
}

std::string VerboseDecision(const CharsetDecision& decision) {
  return PlainDecision(decision) + " (" + Evidence(decision) + ")";
}

std::string RefusalText(const CharsetDecision& decision) {
  // The readings it could not tell apart: each is what naming it gives.
  std::string named;
  for (const std::string& charset : decision.unseparated)
    named += (named.empty() ? " " : " or ") + std::string("--from ") + charset;
  return (decision.reason.empty() ? std::string("cannot tell its encoding") : decision.reason) +
         "; name it with" + (named.empty() ? std::string(" --from") : named);
}

// An empty string in the decision becomes null, so a reader can tell "none" from a value. Both
// counts are always written, even where the verbose line drops them.
std::string JsonDecision(const std::string& file, const CharsetDecision& decision) {
  std::string json = "{\"file\":" + JsonString(file) + ",\"charset\":" +
                     (decision.Answered() ? JsonString(decision.charset) : std::string("null")) +
                     ",\"basis\":" + JsonString(DecisionBasisName(decision.basis)) +
                     ",\"bytes_examined\":" + std::to_string(decision.bytesExamined) +
                     ",\"non_ascii_bytes\":" + std::to_string(decision.nonAsciiBytes) +
                     ",\"detected\":" + (decision.detected.empty() ? std::string("null") : JsonString(decision.detected)) +
                     ",\"candidates\":[";
  for (std::size_t i = 0; i < decision.candidates.size(); ++i) {
    const auto& candidate = decision.candidates[i];
    json += std::string(i == 0 ? "" : ",") + "{\"charset\":" + JsonString(candidate.charset) + ",\"lost_because\":" +
            (candidate.lostBecause.empty() ? std::string("null") : JsonString(candidate.lostBecause)) + "}";
  }
  // The margin depends on the language alone, but the bits per character also need an answer: an
  // undecided file with a language set has a margin and a null there.
  json += "],\"reason\":" + (decision.reason.empty() ? std::string("null") : JsonString(decision.reason)) +
          ",\"language_broke_tie\":" + (decision.languageBrokeTie ? "true" : "false") +
          ",\"language\":" + (decision.language.empty() ? std::string("null") : JsonString(decision.language)) +
          ",\"language_name\":" + (decision.languageName.empty() ? std::string("null") : JsonString(decision.languageName)) +
          ",\"margin\":" + (decision.language.empty() ? std::string("null") : Number(decision.marginBits)) +
          ",\"bits_per_character\":" + (decision.Answered() && !decision.language.empty() ? Number(decision.bitsPerCharacter) : std::string("null")) + "}";
  return json;
}

// Takes no decision, so the record has no evidence keys.
std::string JsonNamed(const std::string& file, const std::string& charset) {
  return "{\"file\":" + JsonString(file) + ",\"charset\":" + JsonString(charset) + ",\"basis\":\"named\"}";
}

// Its charset is null as for an undecided file; the "skipped" key tells the two apart.
std::string JsonSkipped(const std::string& file, const std::string& reason) {
  return "{\"file\":" + JsonString(file) + ",\"charset\":null,\"skipped\":" + JsonString(reason) + "}";
}

// Has no charset key at all, not even null.
std::string JsonError(const std::string& file, const std::string& error) {
  return "{\"file\":" + JsonString(file) + ",\"error\":" + JsonString(error) + "}";
}

} // namespace charset_recode
