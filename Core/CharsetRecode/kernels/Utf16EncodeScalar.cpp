// The scalar encoder: the reference every vector path is tested against.
// It reads each sequence with the rules of the scalar UTF-8 check, byte by
// byte, so that it stops where the check stops.

#include "Utf16EncodePaths.h"
#include "Utf16EncodeUnits.h"

namespace Tarsel::Core::kernels {

namespace {

template <ByteOrder Order>
Utf16EncodeResult EncodeScalar(const unsigned char* utf8, std::size_t size, unsigned char* out) {
  unsigned char* const start = out;
  std::size_t at = 0;
  const auto stop = [&](KernelStatus status) {
    return Utf16EncodeResult{status, at, static_cast<std::size_t>(out - start)};
  };
  while (at < size) {
    const unsigned char lead = utf8[at];
    if (lead < 0x80) {
      out = utf16_encode::StoreUnit<Order>(out, lead);
      ++at;
      continue;
    }
    // The second byte's range depends on the lead: that rules out the
    // overlong forms, the surrogates and what lies past U+10FFFF.
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t codePoint;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0Fu;
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07u;
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    } else {
      return stop(KernelStatus::InvalidSequence);
    }
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i == size)
        return stop(KernelStatus::CutAtEnd);
      const unsigned char byte = utf8[at + i];
      if (i == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80)
        return stop(KernelStatus::InvalidSequence);
      codePoint = codePoint << 6 | (byte & 0x3Fu);
    }
    out = utf16_encode::StoreCodePoint<Order>(out, codePoint);
    at += length;
  }
  return stop(KernelStatus::Ok);
}

} // namespace

Utf16Encoder ScalarUtf16Encoder(ByteOrder order) {
  return order == ByteOrder::LittleEndian ? &EncodeScalar<ByteOrder::LittleEndian> : &EncodeScalar<ByteOrder::BigEndian>;
}

} // namespace Tarsel::Core::kernels
