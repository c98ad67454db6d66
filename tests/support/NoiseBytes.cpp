/*
 * Builds repeatable noise by stepping a seed through a 64-bit mixer, one step for each byte.
 */
#include "NoiseBytes.h"

namespace testing_support {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

std::string NoiseBytes(std::uint64_t seed, std::size_t size, unsigned highQuarters) {
  static const char kAscii[] = "abcdefghijklmnopqrstuvwxyz      .,\n";
  std::string bytes;
  while (bytes.size() < size) {
    seed = Mix(seed + 1);
    const auto value = unsigned(seed >> 8);
    // The low two bits pick the half, so 0 gives only ASCII and 4 only high bytes.
    bytes += seed % 4 < highQuarters ? char(0x80 + value % 0x80) : kAscii[value % (sizeof kAscii - 1)];
  }
  return bytes;
}

} // namespace testing_support
