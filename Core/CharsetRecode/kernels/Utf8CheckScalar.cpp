// The scalar UTF-8 check: the reference for the vector ones, and what
// finds, for them, where the text stops being UTF-8.

#include <cstdint>
#include <cstring>

#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

Utf8CheckResult CheckUtf8Scalar(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    // ASCII eight bytes at a time.
    if (at + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        at += 8;
        continue;
      }
    }
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // The second byte's range depends on the lead: that rules out the
    // overlong forms, the surrogates and what lies past U+10FFFF.
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    } else {
      return {KernelStatus::InvalidSequence, at, lead};
    }
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i == size)
        return {KernelStatus::CutAtEnd, at, lead};
      const unsigned char byte = bytes[at + i];
      if (i == 1 ? byte < low || byte > high : !IsContinuation(byte))
        return {KernelStatus::InvalidSequence, at, byte};
    }
    at += length;
  }
  return {KernelStatus::Ok, size, 0};
}

} // namespace Tarsel::Core::kernels
