#pragma once

#include <string>

namespace charset_recode {

// `text` as a terminal line may show it: a control character (a newline in a
// file name, a zero byte in a description) as a backslash and three octal
// digits, the way file(1) prints names: "new\012line.txt".
std::string Displayed(const std::string& text);

} // namespace charset_recode
