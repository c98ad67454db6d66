#pragma once

namespace Tarsel::Core::detail {

// The letters, cases and digits of Unicode as glibc's C.UTF-8 locale has
// them, whatever the process's locale, from tables the library carries: a
// decision must not change with the locales a machine has compiled.
bool IsLetter(char32_t c);
bool IsUpper(char32_t c);
bool IsLower(char32_t c);
bool IsDigit(char32_t c);
char32_t ToLower(char32_t c);

} // namespace Tarsel::Core::detail
