#pragma once

#include <cstddef>
#include <vector>

#include "KernelStatus.h"
#include "Utf16Decode.h"
#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

// What a UTF-16 encoder did. `read` is how many bytes of UTF-8 it took: all
// of them, or those before the sequence that stopped it, which begins
// there; `written` the bytes of UTF-16 it wrote for them.
struct Utf16EncodeResult {
  KernelStatus status;
  std::size_t read;
  std::size_t written;
};

// Writes the UTF-16 form of `size` bytes of UTF-8 at `out`, in the given
// byte order and with no mark, up to the first sequence that is not
// well-formed UTF-8 as Utf8Check defines it (CutAtEnd for one the end of
// the input cuts). `out` must have room for two bytes a byte of input and
// kEncoderSlack more, which the vector paths may scribble on; what the
// result counts as written is the UTF-16 of the bytes before the sequence,
// exactly.
using Utf16Encoder = Utf16EncodeResult (*)(const unsigned char* utf8, std::size_t size, unsigned char* out);

inline constexpr std::size_t kEncoderSlack = 64;

// The encoder's paths this processor runs, the scalar one first.
std::vector<VectorUnit> Utf16EncodePaths();

// The encoder of a path of Utf16EncodePaths; VectorUnit::None is the
// scalar reference, which every machine runs.
Utf16Encoder EncoderFor(VectorUnit unit, ByteOrder order);

// The encoder of the path this process takes (KernelDispatch).
Utf16Encoder ChosenEncoder(ByteOrder order);

} // namespace Tarsel::Core::kernels
