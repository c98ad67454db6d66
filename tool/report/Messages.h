#pragma once

#include <exception>
#include <string>

namespace charset_recode {

// "charset-recode: FILE: REASON" on standard error, FILE quoted as names
// are, REASON shown escaped; FILE is left out when REASON names it already
// ("Cannot open 'notes.txt': ..."), and quoted there in the same way.
void ReportFailure(const std::string& file, const std::string& reason);
// The same line, newline included, for a caller that writes it later.
std::string FailureLine(const std::string& file, const std::string& reason);
void ReportFailure(const std::string& file, const std::exception& failure);

} // namespace charset_recode
