#pragma once

#include <optional>
#include <string>

namespace testing_support {

// glibc's iconv(3) on all of `bytes` at once, as a second opinion: the text
// in UTF-8, or nothing when iconv refuses the charset or the bytes.
std::optional<std::string> IconvToUtf8(const std::string& charset, const std::string& bytes);

} // namespace testing_support
