#pragma once

#include <exception>
#include <string>

namespace charset_recode {

// What went wrong, in one line: the description an exception of the library
// carries, with the system's reason when it has one, or what() for any other.
std::string FailureText(const std::exception& failure);

} // namespace charset_recode
