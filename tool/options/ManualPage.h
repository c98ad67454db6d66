#pragma once

#include <string>

namespace charset_recode {

// The manual page, in roff, made from the help text and the option table.
std::string ManualPage(const std::string& version);

} // namespace charset_recode
