// What an input says of its own charset, as evidence for the decision.

#include "DeclaredCharset.h"

#include "../detail/Declarations.h"

namespace Tarsel::Core::decision {

DeclaredCharset FindDeclaredCharset(const std::string& head, bool whole) {
  DeclaredCharset declared;
  // The first that stands: where XML and CSS put theirs, before any meta
  // tag or cookie.
  const std::vector<detail::Declaration> declarations = detail::FindDeclarations(head, whole);
  if (declarations.empty())
    return declared;
  declared.name = declarations.front().charset;
  declared.row = FindCharset(declared.name);
  return declared;
}

} // namespace Tarsel::Core::decision
