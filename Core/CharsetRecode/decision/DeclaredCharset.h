#pragma once

#include <string>

#include "CharsetRegistry.h"

namespace Tarsel::Core::decision {

// A charset that the input names itself: an XML declaration's encoding, an
// HTML meta charset or http-equiv content type, CSS's @charset, or an
// Emacs, vim or Python coding cookie in the first two lines.
struct DeclaredCharset {
  std::string name;              // as written; empty when nothing is declared
  const CharsetRow* row = nullptr; // the registry's row for it, when it has one
};

// `whole`: `head` is all of the input.
DeclaredCharset FindDeclaredCharset(const std::string& head, bool whole);

} // namespace Tarsel::Core::decision
