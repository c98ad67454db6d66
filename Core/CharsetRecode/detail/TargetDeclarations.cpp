// The declarations of a text's head, made to name the charset it is
// converted to.

#include <algorithm>
#include <cctype>

#include "Declarations.h"
#include "TargetDeclarations.h"
#include "decision/CharsetRegistry.h"

namespace Tarsel::Core::detail {

namespace {

// A charset's name as its spellings share it: "windows_1251" is "WINDOWS1251".
std::string Key(const std::string& name) {
  // Only letters and digits count. The casts to unsigned char are needed because a negative char
  // is undefined for these functions.
  std::string key;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) != 0)
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool SameCharset(const std::string& declared, const std::string& target) {
  // Spelling variants match here without the registry; aliases with different letters need the row
  // lookup below.
  if (Key(declared) == Key(target))
    return true;
  const decision::CharsetRow* row = decision::FindCharset(declared);
  // Without the null check, two names unknown to the registry would compare equal.
  return row != nullptr && row == decision::FindCharset(target);
}

bool IsCookie(DeclarationKind kind) {
  return kind == DeclarationKind::EmacsCoding || kind == DeclarationKind::VimFileEncoding ||
         kind == DeclarationKind::PythonCoding;
}

std::string Lowered(std::string name) {
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

} // namespace

std::vector<DeclarationRewrite> DeclaringTarget(const Utf8Head& head, const std::string& target,
                                                ConversionResult& result) {
  std::vector<DeclarationRewrite> rewrites;
  for (const Declaration& declaration : FindDeclarations(head.text, head.whole)) {
    if (SameCharset(declaration.charset, target))
      continue;
    // A name without any small letter counts as capitals. With target "WINDOWS-1251", an old
    // "KOI8-R" outside a cookie becomes "WINDOWS-1251", while "koi8-r", "Koi8-R" or any cookie
    // gets "windows-1251".
    const bool capitals = std::none_of(declaration.charset.begin(), declaration.charset.end(),
                                       [](char c) { return c >= 'a' && c <= 'z'; });
    // Offset and length are those of the old name, so a new name of another length shifts the text
    // after it.
    rewrites.push_back({declaration.offset, declaration.length,
                        !IsCookie(declaration.kind) && capitals ? target : Lowered(target)});
    result.declarations.push_back({DeclarationKindName(declaration.kind), declaration.charset});
  }
  return rewrites;
}

} // namespace Tarsel::Core::detail
