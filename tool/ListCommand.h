#pragma once

#include "options/CommandLine.h"

namespace charset_recode {

// `list`: the charsets the decision weighs, or with --all every charset
// iconv converts, one a line; the library gives them, this shows them.
int ListCharsets(const Invocation& invocation);

} // namespace charset_recode
