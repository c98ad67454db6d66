#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// A step of a 64-bit mixing function: the same seed gives the same bytes on
// every machine, which a random engine of the library does not promise.
std::uint64_t Mix(std::uint64_t x);

// `size` bytes that no language wrote, from `seed`: `highQuarters` in four
// from 0x80, the rest ASCII letters, spaces and punctuation. The held-out
// evaluator's noise, and the tests that keep it refused.
std::string NoiseBytes(std::uint64_t seed, std::size_t size, unsigned highQuarters);

} // namespace testing_support
