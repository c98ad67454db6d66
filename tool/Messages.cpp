/*
 * Reports a failure on standard error, flushing standard output first so that the two keep their
 * order when they share a terminal.
 */
#include "Messages.h"

#include <iostream>

#include "DisplayText.h"
#include "FailureText.h"

namespace charset_recode {

void ReportFailure(const std::string& file, const std::string& reason) {
  std::cout.flush();
  // A reason that already quotes the file is not prefixed with its name again.
  const bool named = reason.find("'" + file + "'") != std::string::npos;
  std::cerr << "charset-recode: " << (named ? "" : Displayed(file) + ": ") << Displayed(reason) << '\n';
}

void ReportFailure(const std::string& file, const std::exception& failure) { ReportFailure(file, FailureText(failure)); }

} // namespace charset_recode
