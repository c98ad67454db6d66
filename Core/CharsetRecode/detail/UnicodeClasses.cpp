#include "UnicodeClasses.h"

namespace Tarsel::Core::detail {

locale_t UnicodeClasses() {
  // Made once and kept for the life of the process, read by any thread.
  static const locale_t classes = [] {
    locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return made != locale_t(nullptr) ? made : ::newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
  }();
  return classes;
}

} // namespace Tarsel::Core::detail
