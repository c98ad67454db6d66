#pragma once

#include <optional>
#include <string>

#include <CharsetRecode/CharsetDecision.h>
#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// What a caller of CharsetEncoding::ChooseConversion asks beside the
// charset it names.
struct CHARSETRECODE_EXPORT ChoiceOptions {
  // With a named charset, a file that is UTF-8 by its content is read as
  // that charset too, to undo a conversion that was wrong. A UTF-8 mark
  // still says UTF-8.
  bool rereadUtf8 = false;
  // With a named charset, convert as named even where it reads the text as
  // no language while another charset reads it confidently.
  bool force = false;
};

// Why an input is not to be converted.
enum class ConversionRefusal {
  None,
  BinaryData,     // no text in any charset: there is nothing to convert
  Undecided,      // no charset named, and the decision has no answer
  NamedReadsNoLanguage, // the named charset reads it as no language, another confidently
};

// How an input is to be read for its conversion to UTF-8, and why.
struct CHARSETRECODE_EXPORT ConversionChoice {
  // What the choice rests on: the decision over the input's head with a
  // named charset, over all of it without (or where the named charset was
  // weighed against every other).
  CharsetDecision decision;
  // The charset to read it as: the named one as the caller spelt it, a
  // Unicode form, UTF-8 for ASCII. Empty for a refusal without a name.
  std::string charset;
  DecisionBasis basis = DecisionBasis::Content; // Named for the caller's charset
  ConversionRefusal refusal = ConversionRefusal::None;
  // For a refusal, why: "binary data (5 control bytes in 10)", "KOI8-R
  // reads it as no language (19.2 bits a character); WINDOWS-1253 reads it
  // as Greek". What to do next is the caller's to add, in its own words.
  std::string reason;

  bool Converts() const { return refusal == ConversionRefusal::None; }
  // UTF-8 already, by its mark, by its content or as ASCII throughout: a
  // conversion only copies it.
  bool IsUtf8() const;
  // Whether a file this reads as UTF-8 is left as it is rather than
  // rewritten: it is, unless `mark` asks for a mark that it lacks, or for
  // none where it has one. Without `mark` a mark stays as it is.
  bool LeavesAsItIs(std::optional<bool> mark) const;
};

} // namespace Tarsel::Core
