#include "TemporaryNames.h"

#include <cstring>
#include <random>

namespace Tarsel::Core::detail {

namespace {
constexpr char kPrefix[] = ".charset-recode.";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 10;
} // namespace

std::string NewTemporaryName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = kPrefix;
  for (std::size_t i = 0; i < kRandomLetters; ++i)
    name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

bool IsTemporaryName(std::string_view name) noexcept {
  const std::size_t prefix = sizeof kPrefix - 1;
  if (name.size() != prefix + kRandomLetters || name.compare(0, prefix, kPrefix) != 0)
    return false;
  for (std::size_t i = prefix; i < name.size(); ++i)
    if (std::strchr(kLetters, name[i]) == nullptr || name[i] == '\0')
      return false;
  return true;
}

} // namespace Tarsel::Core::detail
