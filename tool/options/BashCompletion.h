#pragma once

#include <string>

namespace charset_recode {

// A bash completion script for the tool, made from the option table: the
// commands, each command's options, and files where a file goes.
std::string BashCompletion();

} // namespace charset_recode
