#pragma once

#include <optional>
#include <string>

namespace testing_support {

// glibc's iconv(3) on all of `bytes` at once, as a second opinion: the text
// in UTF-8, or nothing when iconv refuses the charset or the bytes.
std::optional<std::string> IconvToUtf8(const std::string& charset, const std::string& bytes);

// UTF-8 `text` in `charset`; nothing when iconv cannot write it there.
std::optional<std::string> IconvFromUtf8(const std::string& charset, const std::string& text);

} // namespace testing_support
