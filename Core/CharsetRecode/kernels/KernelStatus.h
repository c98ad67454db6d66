#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarsel::Core::kernels {

// Why a kernel stopped: it took all of its input, or a sequence stopped it
// that is invalid, or that the end of the input cuts before it is whole.
enum class KernelStatus : std::uint8_t { Ok, InvalidSequence, CutAtEnd };

// What a UTF-16 decoder did. `units` is how many units it decoded: all of
// them, or those before the sequence that stopped it, which begins at unit
// `units`; `written` the bytes of UTF-8 it wrote for them; `unit` the unit
// that breaks the sequence (a lone trail, the unit after a lead, or the
// lead the input ends on).
struct Utf16DecodeResult {
  KernelStatus status;
  std::size_t units;
  std::size_t written;
  std::uint16_t unit;
};

// What a UTF-8 check found. `valid` is how many bytes are well-formed: all
// of them, or those before the sequence that stopped it; `byte` the byte
// that breaks that sequence (its lead, when the lead itself is wrong).
struct Utf8CheckResult {
  KernelStatus status;
  std::size_t valid;
  unsigned char byte;
};

} // namespace Tarsel::Core::kernels
