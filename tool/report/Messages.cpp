#include "report/Messages.h"

#include <iostream>

#include "report/DisplayText.h"
#include "report/FailureText.h"

namespace charset_recode {

std::string FailureLine(const std::string& file, const std::string& reason) {
  // The name within the reason is quoted as every name is, the rest shown
  // as any text.
  const std::string quotedInReason = "'" + file + "'";
  const std::size_t named = reason.find(quotedInReason);
  if (named == std::string::npos)
    return "charset-recode: " + QuotedName(file) + ": " + Displayed(reason) + "\n";
  return "charset-recode: " + Displayed(reason.substr(0, named)) + Quoted(file) +
         Displayed(reason.substr(named + quotedInReason.size())) + "\n";
}

void ReportFailure(const std::string& file, const std::string& reason) {
  std::cout.flush();
  std::cerr << FailureLine(file, reason);
}

void ReportFailure(const std::string& file, const std::exception& failure) { ReportFailure(file, FailureText(failure)); }

} // namespace charset_recode
