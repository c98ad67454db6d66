#pragma once

#include <string>

namespace Tarsel::Core::detail {

// The iconv charset name of a Windows code page ("1251" gives "CP1251"), the
// empty string for one without. Keys are compared byte for byte.
std::string FindIconvCharsetEncoding(const std::string& codePage);

} // namespace Tarsel::Core::detail
