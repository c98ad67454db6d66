// The byte marker's scalar reference, and the choice among its paths.

#include "ByteMarks.h"

#include <iterator>
#include <optional>

#include "AsciiScan.h"
#include "ByteMarksPaths.h"
#include "KernelDispatch.h"
#include "ProcessorFeatures.h"

namespace Tarsel::Core::kernels {

namespace {

// The top bit of each of eight bytes, gathered into the low eight bits.
inline std::uint64_t TopBits(std::uint64_t word) {
  return ((word & kHighBitOfEachByte) >> 7) * 0x0102040810204080u >> 56;
}

// The top bit of each byte of `word` that is a line feed, the others clear.
inline std::uint64_t FeedBytes(std::uint64_t word) {
  const std::uint64_t apart = word ^ 0x0A0A0A0A0A0A0A0Au;
  return ~(((apart & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | apart) & kHighBitOfEachByte;
}

} // namespace

void MarkWord(const unsigned char* bytes, std::size_t size, std::uint64_t& high, std::uint64_t& feeds) {
  high = 0;
  feeds = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = EightBytes(bytes + i);
    high |= TopBits(word) << i;
    feeds |= TopBits(FeedBytes(word)) << i;
  }
  for (; i < size; ++i) {
    high |= std::uint64_t(bytes[i] >> 7) << i;
    feeds |= std::uint64_t(bytes[i] == '\n') << i;
  }
}

std::size_t MarkBytesScalar(const unsigned char* bytes, std::size_t words, const ByteSet& known, std::uint64_t* high,
                            std::uint64_t* feeds) {
  std::array<bool, 256> has{};
  for (unsigned value = 0; value < 256; ++value)
    has[value] = known.Has(static_cast<unsigned char>(value));
  for (std::size_t w = 0; w < words; ++w) {
    const unsigned char* word = bytes + 64 * w;
    bool all = true;
    for (std::size_t i = 0; i < 64; ++i)
      all &= has[word[i]];
    if (!all)
      return w;
    MarkWord(word, 64, high[w], feeds[w]);
  }
  return words;
}

namespace {

// The marker's paths, widest first: each needs only its unit's own
// instructions (AVX-512 its F and BW parts).
struct MarkerPath {
  VectorUnit unit;
  bool (*runs)(const ProcessorFeatures&);
  ByteMarker marker;
};

#if defined(CHARSETRECODE_X86_KERNELS)
constexpr MarkerPath kMarkerPaths[] = {
    {VectorUnit::Avx512, [](const ProcessorFeatures& f) { return f.avx512bw; }, &MarkBytesAvx512},
    {VectorUnit::Avx2, [](const ProcessorFeatures& f) { return f.avx2; }, &MarkBytesAvx2},
    {VectorUnit::None, [](const ProcessorFeatures&) { return true; }, &MarkBytesScalar},
};
#else
constexpr MarkerPath kMarkerPaths[] = {
    {VectorUnit::None, [](const ProcessorFeatures&) { return true; }, &MarkBytesScalar},
};
#endif

} // namespace

std::vector<VectorUnit> ByteMarkerPaths() {
  std::vector<VectorUnit> paths;
  for (auto path = std::rbegin(kMarkerPaths); path != std::rend(kMarkerPaths); ++path)
    if (path->runs(MachineFeatures()))
      paths.push_back(path->unit);
  return paths;
}

ByteMarker ByteMarkerFor(VectorUnit unit) {
  for (const MarkerPath& path : kMarkerPaths)
    if (path.unit == unit)
      return path.marker;
  return &MarkBytesScalar;
}

ByteMarker ChosenByteMarker() {
  static const ByteMarker chosen = [] {
    const std::optional<VectorUnit> forced = ForcedVectorUnit();
    for (const MarkerPath& path : kMarkerPaths)
      if ((!forced || path.unit <= *forced) && path.runs(MachineFeatures()))
        return path.marker;
    return ByteMarker(&MarkBytesScalar);
  }();
  return chosen;
}

} // namespace Tarsel::Core::kernels
