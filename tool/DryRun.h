#pragma once

#include "CommandLine.h"

namespace charset_recode {

// to-utf8 --dry-run: the decision for every file on standard output (one
// line, or one JSON object, each), each conversion made into nothing so
// that the exit status is the one the real run would have; writes no file.
int DryRun(const Invocation& invocation);

} // namespace charset_recode
