#pragma once

#include <string>
#include <vector>

#include "options/CommandLine.h"

namespace charset_recode {

// Each command prints its answers on standard output and its failures on
// standard error, and returns the exit status: 0, or 1 when anything failed.
int Detect(const Invocation& invocation);
int CheckMarks(const Invocation& invocation);
int CodePages(const Invocation& invocation);
int Fallback();

} // namespace charset_recode
