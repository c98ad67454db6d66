#pragma once

#include <string>

namespace charset_recode {

// A language tag in the spelling of the code page table, whose lookup
// compares bytes: "_" as "-", the language lower case, a script (four
// letters) title case, a region (two letters or three digits) upper case.
// "EN-us" and "en_US" give "en-US", "SR_latn_rs" gives "sr-Latn-RS".
std::string TableFormOfTag(const std::string& tag);

} // namespace charset_recode
