// The SSSE3 encoder: the SSSE3 UTF-8 check finds how much is well-formed,
// then it is encoded by blocks (Utf16EncodeX86Blocks.h).

#include "Utf16EncodePaths.h"

#if defined(CHARSETRECODE_X86_KERNELS)

#include <immintrin.h>

#include "Utf16EncodeUnits.h"
#include "Utf16EncodeX86Blocks.h"
#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels {

namespace {

template <ByteOrder Order>
__attribute__((target("ssse3"))) Utf16EncodeResult EncodeSsse3(const unsigned char* utf8, std::size_t size,
                                                               unsigned char* out) {
  const Utf8CheckResult checked = CheckUtf8Ssse3(utf8, size);
  const std::size_t valid = checked.valid;
  unsigned char* const start = out;
  std::size_t at = 0;
  out = x86_encode::EncodeBlocks<Order>(utf8, at, valid, out);
  while (at < valid)
    out = utf16_encode::EncodeWellFormed<Order>(utf8, at, out);
  return {checked.status, valid, static_cast<std::size_t>(out - start)};
}

} // namespace

Utf16Encoder Ssse3Utf16Encoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &EncodeSsse3<ByteOrder::LittleEndian> : &EncodeSsse3<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels

#endif
