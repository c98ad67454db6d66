#include "TemporaryNames.h"

#include <sys/random.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

namespace Tarsel::Core::detail {

namespace {
constexpr char kPrefix[] = ".charset-recode.";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 10;

// From the system's random source: std::random_device asks the processor
// first, by CPUIDs that a virtual machine makes slow. The clock and the
// thread where the source fails, as names only have to differ.
std::uint64_t Seed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed))
    return seed;
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         std::hash<std::thread::id>{}(std::this_thread::get_id());
}
} // namespace

std::string NewTemporaryName() {
  thread_local std::mt19937_64 random{Seed()};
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
