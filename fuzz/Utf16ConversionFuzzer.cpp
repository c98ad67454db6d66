// Utf8FromUtf16 against a decoder written apart from it: one unit at a time,
// its own UTF-8 encoder, and the rule of which chunks reach the output
// before a failure. Then every decoder path the machine runs, scalar and
// vector, on the same units: each must give the scalar path's bytes, and
// stop where it stops, naming the same unit.

#include <CharsetRecode/CharsetEncoding.h>
#include <CharsetRecode/InvalidUtf16Sequence.h>

#include <optional>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "kernels/Utf16Decode.h"

namespace {

constexpr std::size_t kChunk = 4096;

struct Expected {
  std::string output;
  std::optional<std::uint16_t> invalidUnit;
  std::uint64_t invalidOffset = 0; // where the invalid sequence begins, the mark counted
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

Expected Model(const std::uint8_t* data, std::size_t size) {
  bool bigEndian = false;
  std::size_t start = 0;
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
    bigEndian = data[0] == 0xFE;
    start = 2;
  }
  const std::uint8_t* bytes = data + start;
  const std::size_t units = (size - start) / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return bigEndian ? bytes[2 * i] << 8 | bytes[2 * i + 1] : bytes[2 * i] | bytes[2 * i + 1] << 8;
  };
  // A code point reaches the file when the chunk that holds its last byte is
  // written, and a chunk is written only when no error lies in it.
  auto chunkOf = [](std::size_t unitIndex) { return (2 * unitIndex + 1) / kChunk; };

  Expected expected;
  std::string written;        // code points of the chunks before the pending one
  std::string pending;        // code points of the chunk being filled
  std::size_t pendingChunk = 0;
  std::optional<std::size_t> failingChunk;
  auto emit = [&](std::uint32_t cp, std::size_t lastUnit) {
    const std::size_t chunk = chunkOf(lastUnit);
    if (chunk != pendingChunk) {
      written += pending;
      pending.clear();
      pendingChunk = chunk;
    }
    AppendUtf8(pending, cp);
  };
  std::size_t i = 0;
  while (i < units) {
    const std::uint32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) {
      failingChunk = chunkOf(i);
      expected.invalidUnit = static_cast<std::uint16_t>(u);
      expected.invalidOffset = start + 2 * i;
      break;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      expected.invalidOffset = start + 2 * i;
      if (i + 1 == units) {
        expected.invalidUnit = static_cast<std::uint16_t>(u);
        break; // no failing chunk: every chunk before the end was written
      }
      const std::uint32_t t = unit(i + 1);
      if (t < 0xDC00 || t > 0xDFFF) {
        failingChunk = chunkOf(i + 1);
        expected.invalidUnit = static_cast<std::uint16_t>(t);
        break;
      }
      emit(0x10000 + ((u - 0xD800) << 10) + (t - 0xDC00), i + 1);
      i += 2;
      continue;
    }
    emit(u, i);
    ++i;
  }
  if (!failingChunk || pendingChunk < *failingChunk)
    written += pending;
  expected.output = "\xEF\xBB\xBF" + written;
  return expected;
}

struct Decoded {
  std::string bytes;
  Tarsel::Core::kernels::Utf16DecodeResult result;

  bool operator==(const Decoded& other) const {
    return bytes == other.bytes && result.status == other.result.status && result.units == other.result.units &&
           result.unit == other.result.unit;
  }
};

Decoded DecodeWith(Tarsel::Core::kernels::Utf16Decoder decode, const std::uint8_t* bytes, std::size_t units) {
  std::string out(3 * units + Tarsel::Core::kernels::kDecoderSlack, '\0');
  Decoded decoded;
  decoded.result = decode(bytes, units, out.data());
  decoded.bytes.assign(out.data(), decoded.result.written);
  return decoded;
}

void CheckEveryDecoderPath(const std::uint8_t* data, std::size_t size) {
  using namespace Tarsel::Core::kernels;
  static const std::vector<VectorUnit> runnable = Utf16DecodePaths();
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    const Decoded scalar = DecodeWith(DecoderFor(VectorUnit::None, order), data, size / 2);
    for (const VectorUnit unit : runnable)
      if (!(DecodeWith(DecoderFor(unit, order), data, size / 2) == scalar))
        fuzzing::Mismatch("a vector decoder differs from the scalar one");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in = fuzzing::WriteScratchFile("in", data, size);
  const std::string out = fuzzing::ScratchDirectory() + "/out";
  std::optional<std::uint16_t> invalidUnit;
  std::uint64_t invalidOffset = 0;
  try {
    Tarsel::Core::CharsetEncoding::Utf8FromUtf16(Tarsel::ioPath(in), Tarsel::ioPath(out));
  } catch (const Tarsel::Core::InvalidUtf16Sequence& error) {
    invalidUnit = error.utf16_word();
    invalidOffset = error.byte_offset();
  }
  const Expected expected = Model(data, size);
  if (invalidUnit != expected.invalidUnit)
    fuzzing::Mismatch("the invalid unit differs");
  if (invalidUnit && invalidOffset != expected.invalidOffset)
    fuzzing::Mismatch("the offset of the invalid sequence differs");
  if (fuzzing::ReadScratchFile(out) != expected.output)
    fuzzing::Mismatch("the output differs");
  CheckEveryDecoderPath(data, size);
  return 0;
}
