#pragma once

#include <strings.h>

#include <string>

namespace Tarsel::Core::detail {

// Names this library answers that glibc spells otherwise, each for the same
// code page: the code page table's "KOREAN" (949) and "CP943" (IBM's 943).
// The table's "CP853" and "HZ", and uchardet's "HZ-GB-2312", glibc has no
// converter for: they stay unsupported.
inline const char* GlibcName(const std::string& charset) {
  static const struct {
    const char* ours;
    const char* glibc;
  } names[] = {{"KOREAN", "CP949"}, {"CP943", "IBM943"}};
  for (const auto& name : names)
    if (::strcasecmp(charset.c_str(), name.ours) == 0)
      return name.glibc;
  return charset.c_str();
}

} // namespace Tarsel::Core::detail
