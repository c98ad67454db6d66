#pragma once

#include <string>

namespace Tarsel::Core::detail {

// The codeset part of a locale name: what follows its first full stop, or
// the whole name when it has none ("en_US.UTF-8" gives "UTF-8").
inline std::string LocaleCodeset(const std::string& localeName) {
  const std::size_t dot = localeName.find('.');
  return dot == std::string::npos ? localeName : localeName.substr(dot + 1);
}

} // namespace Tarsel::Core::detail
