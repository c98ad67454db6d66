#pragma once

// The one scalar reader (and writer) of a UTF-8 sequence, as Unicode defines it well
// formed: shortest forms only, no surrogates, nothing above U+10FFFF. The
// scalar check, the tool's text and the input scan read through it; inline,
// so that the tool, outside the library, has it too.

#include <cstddef>
#include <string>

#include "KernelStatus.h"

namespace Tarsel::Core::kernels {

// The length of the sequence a byte begins: 1 for ASCII, 2 to 4 for the
// lead of a well-formed sequence (C2 to F4), 0 for a byte that begins none
// (a continuation byte, C0, C1, F5 to FF).
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

struct Utf8Sequence {
  KernelStatus status;
  std::size_t length;  // of the sequence, when Ok
  char32_t character;  // it encodes, when Ok
  unsigned char byte;  // that breaks it: its lead, or the first byte out of range
};

// The sequence at the head of `size` bytes (at least one): Ok; or
// InvalidSequence at the first byte that no well-formed sequence has there;
// or CutAtEnd when the bytes end a sequence that is well formed so far.
constexpr Utf8Sequence ReadUtf8Sequence(const unsigned char* bytes, std::size_t size) {
  const unsigned char lead = bytes[0];
  const std::size_t length = Utf8SequenceLength(lead);
  if (length == 1)
    return {KernelStatus::Ok, 1, lead, 0};
  if (length == 0)
    return {KernelStatus::InvalidSequence, 0, 0, lead};
  // The second byte's range depends on the lead: that rules out the
  // overlong forms, the surrogates and what lies past U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == size)
      return {KernelStatus::CutAtEnd, 0, 0, lead};
    const unsigned char byte = bytes[i];
    if (i == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80)
      return {KernelStatus::InvalidSequence, 0, 0, byte};
    character = character << 6 | (byte & 0x3F);
  }
  return {KernelStatus::Ok, length, character, 0};
}

// Appends the sequence of a Unicode scalar value.
inline void AppendUtf8Sequence(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace Tarsel::Core::kernels
