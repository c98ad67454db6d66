// The input looked through once: where its text begins, which byte values
// it holds, and whether it is UTF-8 in one part and not in another.

#include "InputScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>

#include "../detail/Utf8Validator.h"
#include "DecisionWeights.h"

namespace Tarsel::Core::decision {

namespace {

// Blocks of a regular file scanned at a time.
constexpr std::size_t kBlock = 256 * 1024;
// Lines of the second kind kept, when a file mixes them with UTF-8.
constexpr std::size_t kOtherText = 16 * 1024;
// The most of a regular file that is weighed: every byte value of it takes
// part in any case.
constexpr std::uint64_t kLargestSample = 1024 * 1024;

bool AllAscii(const unsigned char* bytes, std::size_t size) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    any |= word;
  }
  for (; i < size; ++i)
    any |= bytes[i];
  return (any & 0x8080808080808080ull) == 0;
}

// Sorts each line that holds a byte from 0x80, across the ends of blocks.
class LineSorter {
public:
  explicit LineSorter(InputScan& scan) : scan_(scan) {}

  void Take(const unsigned char* bytes, std::size_t size) {
    while (size != 0) {
      const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, '\n', size));
      const std::size_t length = end == nullptr ? size : static_cast<std::size_t>(end - bytes) + 1;
      if (!line_.empty() || !AllAscii(bytes, length))
        line_.append(reinterpret_cast<const char*>(bytes), length);
      if (end != nullptr)
        EndLine();
      bytes += length;
      size -= length;
    }
  }

  void Finish() { EndLine(); }

private:
  void EndLine() {
    if (line_.empty())
      return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
    if (detail::BestUtf8Check()(bytes, line_.size())) {
      ++scan_.utf8Lines;
    } else {
      ++scan_.otherLines;
      if (scan_.otherText.size() < kOtherText)
        scan_.otherText += line_.substr(0, kOtherText - scan_.otherText.size());
    }
    line_.clear();
  }

  InputScan& scan_;
  std::string line_; // the line so far, when it holds a byte from 0x80
};

// Where each byte value first occurs, from `offset` on.
using FirstOffsets = std::array<std::uint64_t, 256>;

void Count(InputScan& scan, const unsigned char* bytes, std::size_t size, std::uint64_t offset,
           FirstOffsets* first = nullptr) {
  // What an ASCII block holds reads alike in every candidate; its controls
  // are the head's to tell.
  if (AllAscii(bytes, size))
    return;
  for (std::size_t i = 0; i < size; ++i) {
    if (!scan.present[bytes[i]] && first != nullptr)
      (*first)[bytes[i]] = offset + i;
    scan.present[bytes[i]] = true;
    scan.nonAscii += bytes[i] >> 7;
  }
}

// Bytes of the words around each byte value from 0x80 that the sample lacks:
// what tells apart pages that read the sample alike.
std::string LateWords(DataInputFile& input, const InputScan& scan, const FirstOffsets& first) {
  std::array<bool, 256> inSample{};
  for (const char byte : scan.sample)
    inSample[static_cast<unsigned char>(byte)] = true;
  std::string words;
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (!scan.present[byte] || inSample[byte])
      continue;
    const std::uint64_t from = first[byte] - std::min<std::uint64_t>(first[byte], weights::kLateWordContext);
    std::string window(2 * weights::kLateWordContext, '\0');
    window.resize(static_cast<std::size_t>(input.ReadAt(window.data(), window.size(), from)));
    words += '\n';
    words += window;
  }
  return words;
}

std::size_t FirstNonAscii(const std::string& bytes) {
  return static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) -
      bytes.begin());
}

std::uint64_t SampleStart(std::uint64_t firstNonAscii) {
  return firstNonAscii - std::min<std::uint64_t>(firstNonAscii, weights::kContextBeforeFirstNonAscii);
}

} // namespace

InputScan ScanInput(DataInputFile& input, std::uint64_t sampleSize) {
  InputScan scan;
  const std::uint64_t wanted = std::max<std::uint64_t>(sampleSize, 1);
  // A head no larger than a block: more than that tells nothing more of
  // marks, Unicode or binary data.
  const std::uint64_t headSize = std::min<std::uint64_t>(wanted, kBlock);
  scan.head = input.Peek(headSize);
  scan.headCut = scan.head.size() == headSize;

  if (!input.StatusAtOpen().IsRegular()) {
    // A stream can be looked at only as far as it is held: its sample is
    // its head, as large as asked.
    if (wanted > headSize) {
      scan.head = input.Peek(wanted);
      scan.headCut = scan.head.size() == wanted;
    }
    const std::size_t first = FirstNonAscii(scan.head);
    const std::size_t from = first == scan.head.size() ? 0 : static_cast<std::size_t>(SampleStart(first));
    scan.sample = scan.head.substr(from);
    scan.sampleCut = scan.headCut;
    scan.examined = scan.head.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(scan.head.data());
    Count(scan, bytes, scan.head.size(), 0);
    LineSorter lines(scan);
    lines.Take(bytes, scan.head.size());
    lines.Finish();
    return scan;
  }

  std::vector<unsigned char> block(kBlock);
  FirstOffsets first{};
  LineSorter lines(scan);
  std::uint64_t offset = 0;
  std::uint64_t firstNonAscii = UINT64_MAX;
  for (;;) {
    const std::uint64_t got = input.ReadAt(block.data(), block.size(), offset);
    if (got == 0)
      break;
    const std::uint64_t before = scan.nonAscii;
    Count(scan, block.data(), got, offset, &first);
    if (firstNonAscii == UINT64_MAX && scan.nonAscii != before)
      firstNonAscii = offset + static_cast<std::uint64_t>(
                                   std::find_if(block.data(), block.data() + got, [](unsigned char b) { return b >= 0x80; }) -
                                   block.data());
    lines.Take(block.data(), got);
    offset += got;
  }
  lines.Finish();
  scan.examined = offset;
  if (firstNonAscii == UINT64_MAX) {
    scan.sample = scan.head;
    scan.sampleCut = scan.headCut;
    return scan;
  }
  const std::uint64_t from = SampleStart(firstNonAscii);
  // The sample's size counts from the first non-ASCII byte; the context
  // before it comes on top.
  const std::uint64_t length = std::min({wanted, kLargestSample, offset - firstNonAscii}) + (firstNonAscii - from);
  scan.sample.resize(static_cast<std::size_t>(length));
  scan.sample.resize(static_cast<std::size_t>(input.ReadAt(scan.sample.data(), length, from)));
  scan.sampleCut = from + scan.sample.size() < offset;
  if (scan.sampleCut)
    scan.lateWords = LateWords(input, scan, first);
  return scan;
}

} // namespace Tarsel::Core::decision
