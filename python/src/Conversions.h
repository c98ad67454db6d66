#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <CharsetRecode/CharsetConversion.h>
#include <CharsetRecode/CharsetDecision.h>
#include <CharsetRecode/ConversionChoice.h>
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
  Tarsel::Core::ChoiceOptions choice; // reread_utf8, force
  Tarsel::Core::ConversionOptions options;
  // mark: True or False makes UTF-8 files alike in place; None leaves them
  // as they are (and writes no mark into a converted one).
  std::optional<bool> mark;
};

using Tarsel::Core::ConversionChoice;

// The library's choice, its refusals raised: BinaryInput for binary data,
// Refusal for no answer and for a named charset that reads the text as no
// language, UnsupportedCharset for a `from` that nothing converts.
ConversionChoice ChooseConversion(Tarsel::Core::DataInputFile& input, const ConversionRequest& request);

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
