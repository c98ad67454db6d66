#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// Appends the UTF-8 form of a code point, written here apart from the
// library's so that a test of the library does not check it by itself.
void AppendUtf8(std::string& out, char32_t c);

// Appends the UTF-16LE form of a code point: one unit, or a surrogate pair
// beyond the Basic Multilingual Plane.
void AppendUtf16Le(std::string& bytes, std::uint32_t codePoint);

// The surrogate pair of a code point beyond the Basic Multilingual Plane.
struct SurrogatePair {
  std::uint16_t lead;
  std::uint16_t trail;
};
SurrogatePair SurrogatesOf(std::uint32_t codePoint);

} // namespace testing_support
