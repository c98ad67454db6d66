#pragma once

#include <string>

#include <Tarsel/Export.h>

namespace Tarsel {

// The calling thread's stack, one frame a line, innermost first.
TARSEL_EXPORT std::string GetCallStack();

} // namespace Tarsel
