#pragma once

#include <string>
#include <vector>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// A charset that a decision weighs and may answer.
struct CHARSETRECODE_EXPORT DecidedCharset {
  std::string name;                   // the iconv name answered: "WINDOWS-1251"
  std::string script;                 // the script its text is in: "Cyrillic"
  std::vector<std::string> languages; // the languages it was made for, by tag: "ru", "sr-Cyrl"
  std::vector<std::string> aliases;   // other spellings read as it: "cp1251"
};

// A charset that the conversions read, by iconv's name, and the other
// names iconv knows it by.
struct CHARSETRECODE_EXPORT ConvertibleCharset {
  std::string name;
  std::vector<std::string> aliases;
};

// Every charset a decision weighs, in its order of preference among
// charsets that read a text alike.
CHARSETRECODE_EXPORT std::vector<DecidedCharset> DecidedCharsets();

// Every charset iconv converts to UTF-8 here, by name: the converters
// glibc's configuration names (GCONV_PATH's and its own folder's
// gconv-modules), those built into it, and the decision's charsets, each
// kept only when iconv opens it.
CHARSETRECODE_EXPORT std::vector<ConvertibleCharset> ConvertibleCharsets();

} // namespace Tarsel::Core
