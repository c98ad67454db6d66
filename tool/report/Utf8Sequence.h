#pragma once

#include <cstddef>
#include <string>

namespace charset_recode {

// The length of the UTF-8 sequence at `at` and the character it encodes; a
// length of 0 for a byte that begins no valid sequence (an overlong form, a
// surrogate, a cut sequence): what the tool shows and writes as itself.
std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t& character);

} // namespace charset_recode
