#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetConversion.h>

namespace Tarsel::Core::detail {

// The UTF-8 of a text's head, and whether it is all of the text.
struct Utf8Head {
  std::string text;
  bool whole;
};

// One declaration's name, to be written as another: where the old name
// stands in the text's UTF-8, its length, and the name that replaces it.
struct DeclarationRewrite {
  std::uint64_t offset;
  std::uint64_t length;
  std::string name;
};

// The rewrites that make the declarations of `head` name `target` (a name
// of any charset but UTF-8's), in their order, each named in `result` with
// what it said before; those that name it already stay. The case is its
// tool's: lower case in a coding cookie and where the old name had any,
// else capitals.
std::vector<DeclarationRewrite> DeclaringTarget(const Utf8Head& head, const std::string& target,
                                                ConversionResult& result);

} // namespace Tarsel::Core::detail
