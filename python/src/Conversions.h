#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <CharsetRecode/CharsetConversion.h>
#include <CharsetRecode/CharsetDecision.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

namespace charsetrecode_python {

// An input the binding will not convert, and why: binary data, or text
// whose charset the decision could not tell.
class Refusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Binary data: no text in any charset, so nothing to convert.
class BinaryInput : public Refusal {
public:
  using Refusal::Refusal;
};

// How to convert, as the caller asked.
struct ConversionRequest {
  std::string from; // the charset of inputs that need converting; empty: decided
  Tarsel::Core::ConversionOptions options;
};

// How an input is to be read: the decision, and the charset it leads to.
struct ConversionChoice {
  Tarsel::Core::CharsetDecision decision;
  std::string charset; // to read it as
  std::string basis;   // "mark", "content", "empty input" or "named"
};

// The decision to convert by, as the tool makes it: a named charset reads
// whatever is not Unicode by a mark or by its content; binary data is never
// text. Throws BinaryInput for binary data, Refusal for no answer and
// UnsupportedCharset for a `from` that nothing converts.
ConversionChoice ChooseConversion(Tarsel::Core::DataInputFile& input, const std::string& from);

// Converts `input` into `output` as chosen, which it finishes.
Tarsel::Core::ConversionResult Convert(Tarsel::Core::DataInputFile& input, Tarsel::Core::DataOutputFile& output,
                                       const ConversionChoice& choice, const Tarsel::Core::ConversionOptions& options);

// What convert_file did with a file.
struct FileConversion {
  enum Action { Converted, AlreadyUtf8, Skipped } action = Converted;
  std::string path;
  std::optional<ConversionChoice> choice;
  Tarsel::Core::ConversionResult result;
  std::string reason; // for Skipped: why there was nothing to convert
};

struct FileRequest {
  ConversionRequest conversion;
  bool breakLinks = false;
  bool dropAttributes = false;
  bool sync = true;
};

// The file `path` names, replaced by its UTF-8 as the tool's --in-place
// replaces it: opened once through its folder, no link followed, vetted,
// converted into a new file beside it that takes what it owned and then
// its name, only if it is unchanged. Binary data is skipped; a file of
// UTF-8 already is read through and left as it is. Throws LeftAsItIs,
// Refusal or the conversion's failure, the file then as it was.
FileConversion ConvertInPlace(const std::string& path, const FileRequest& request);

// The file `source` names into the file `destination` names: a new one, or
// an existing regular file replaced whole as in place (vetted, what it owned
// kept); a link or any other kind of file as `destination` is refused, and
// so is `source` itself.
FileConversion ConvertInto(const std::string& source, const std::string& destination, const FileRequest& request);

} // namespace charsetrecode_python
