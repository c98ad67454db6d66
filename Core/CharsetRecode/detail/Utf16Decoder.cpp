// The scalar decoder and the choice of a vector one.

#include "Utf16Decoder.h"

#include <string>

#include "FastestKernel.h"
#include "Utf16DecoderNeon.h"
#include "Utf16DecoderX86.h"
#include "Utf16Encoding.h"

namespace Tarsel::Core::detail {

std::vector<VectorUnit> RunnableVectorUnits() { return MachineVectorUnits(); }

Utf16Decoder DecoderFor(VectorUnit unit, ByteOrder order) {
#if defined(CHARSETRECODE_X86_DECODERS)
  if (unit != VectorUnit::None)
    return X86Decoder(unit, order);
#endif
#if defined(CHARSETRECODE_NEON_DECODERS)
  if (unit == VectorUnit::Neon)
    return NeonDecoder(order);
#endif
  (void)unit;
  return order == ByteOrder::LittleEndian ? &DecodeScalar<ByteOrder::LittleEndian> : &DecodeScalar<ByteOrder::BigEndian>;
}

namespace {

// Text of every kind a path tells apart, in runs as real text has them:
// ASCII, two-byte Cyrillic, three-byte CJK, and runs that mix all three.
std::string MeasuringSample() {
  std::string bytes;
  const auto add = [&bytes](unsigned unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  };
  for (int round = 0; round < 16; ++round) {
    for (unsigned i = 0; i < 64; ++i)
      add(0x61 + i % 26);
    for (unsigned i = 0; i < 64; ++i)
      add(0x430 + i % 32);
    for (unsigned i = 0; i < 64; ++i)
      add(0x4E00 + 37 * i);
    for (unsigned i = 0; i < 64; ++i)
      add(i % 3 == 0 ? 0x20 : i % 3 == 1 ? 0x430 + i % 32 : 0x4E00 + i);
  }
  return bytes;
}

VectorUnit FastestDecoderUnit() {
  const std::string sample = MeasuringSample();
  const std::size_t units = sample.size() / 2;
  std::string out(3 * units + kDecoderSlack, '\0');
  const auto bytes = reinterpret_cast<const unsigned char*>(sample.data());
  return ChoosePath(RunnableVectorUnits(), [&](VectorUnit unit) {
    DecoderFor(unit, ByteOrder::LittleEndian)(bytes, units, out.data(), 0, 0);
  });
}

} // namespace

Utf16Decoder BestDecoder(ByteOrder order) {
  static const VectorUnit best = FastestDecoderUnit();
  return DecoderFor(best, order);
}

} // namespace Tarsel::Core::detail
