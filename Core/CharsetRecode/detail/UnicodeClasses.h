#pragma once

#include <locale.h>

namespace Tarsel::Core::detail {

// A locale whose character classes and cases are Unicode's, whatever the
// process's locale: C.UTF-8, or C where the system lacks it.
locale_t UnicodeClasses();

} // namespace Tarsel::Core::detail
