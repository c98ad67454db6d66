// The scalar UTF-8 check, the reference for the vector ones, and the
// choice among them.

#include "Utf8Validator.h"

#include <cstring>
#include <string>

#include "FastestKernel.h"
#include "Utf8ValidatorVector.h"

namespace Tarsel::Core::detail {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool CheckScalar(const unsigned char* bytes, std::size_t size) {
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
      return false;
    }
    if (size - at < length || bytes[at + 1] < low || bytes[at + 1] > high)
      return false;
    for (std::size_t i = 2; i < length; ++i)
      if (!IsContinuation(bytes[at + i]))
        return false;
    at += length;
  }
  return true;
}

// Text of the kinds a check tells apart: ASCII, two-, three- and four-byte
// runs, and a mix.
std::string MeasuringSample() {
  std::string text;
  for (int round = 0; round < 64; ++round) {
    text += "The quick brown fox jumps over the lazy dog, 0123456789 times.\n";
    text += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! ";
    text += "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\xE4\xB8\x96\xE7\x95\x8C ";
    text += "\xF0\x9F\x98\x80 caf\xC3\xA9 \xE2\x82\xAC 42\n";
  }
  return text;
}

VectorUnit FastestUtf8CheckUnit() {
  const std::string sample = MeasuringSample();
  const auto bytes = reinterpret_cast<const unsigned char*>(sample.data());
  volatile bool sink = false;
  return ChoosePath(RunnableUtf8Checks(), [&](VectorUnit unit) { sink = Utf8CheckFor(unit)(bytes, sample.size()); });
}

} // namespace

std::vector<VectorUnit> RunnableUtf8Checks() {
  std::vector<VectorUnit> units;
  for (const VectorUnit unit : MachineVectorUnits())
    if (unit == VectorUnit::None || VectorUtf8Check(unit) != nullptr)
      units.push_back(unit);
  return units;
}

Utf8Check Utf8CheckFor(VectorUnit unit) {
  if (unit != VectorUnit::None)
    if (const Utf8Check check = VectorUtf8Check(unit))
      return check;
  return &CheckScalar;
}

Utf8Check BestUtf8Check() {
  static const Utf8Check best = Utf8CheckFor(FastestUtf8CheckUnit());
  return best;
}

std::size_t WholeSequencesPrefix(const unsigned char* bytes, std::size_t size) {
  // Back over up to three continuation bytes to the lead they follow.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const unsigned char byte = bytes[size - back];
    if (IsContinuation(byte))
      continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

} // namespace Tarsel::Core::detail
