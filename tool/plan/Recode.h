#pragma once

#include "options/CommandLine.h"

namespace charset_recode {

// to-utf8: IN to OUT (standard output without OUT), or each FILE in its
// place with --in-place. Returns the exit status.
int ToUtf8(const Invocation& invocation);

} // namespace charset_recode
