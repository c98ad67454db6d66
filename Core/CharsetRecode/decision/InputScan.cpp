// The input looked through once: where its text begins, which byte values
// it holds, and whether it is UTF-8 in one part and not in another.

#include "InputScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>

#include "../kernels/AsciiScan.h"
#include "../kernels/Utf8Check.h"
#include "../kernels/Utf8Sequence.h"
#include "DecisionWeights.h"
#include "ZeroedBuffer.h"

namespace Tarsel::Core::decision {

namespace {

// Blocks of a regular file scanned at a time.
constexpr std::size_t kBlock = 256 * 1024;
// Lines of each kind kept, for a file that mixes UTF-8 with another charset.
constexpr std::size_t kPartText = 16 * 1024;
// The most of a regular file that is weighed: every byte value of it takes
// part in any case.
constexpr std::uint64_t kLargestSample = 1024 * 1024;

bool AllAscii(const unsigned char* bytes, std::size_t size) { return kernels::AsciiPrefix(bytes, size) == size; }

// Sorts each line that holds a byte from 0x80 as UTF-8 or not, in place
// where the line lies whole in a block, else from a copy of its pieces; a
// line longer than kLongestLine is judged in pieces of that length.
class LineSorter {
public:
  explicit LineSorter(InputScan& scan) : scan_(scan), check_(kernels::ChosenUtf8Check()) {}

  void Take(const unsigned char* bytes, std::size_t size) {
    while (size != 0) {
      const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, '\n', size));
      const std::size_t length = end == nullptr ? size : static_cast<std::size_t>(end - bytes) + 1;
      if (end != nullptr && carried_.empty()) {
        if (!AllAscii(bytes, length))
          Judge(bytes, length);
      } else {
        if (!carried_.empty() || !AllAscii(bytes, length))
          Carry(bytes, length, end != nullptr);
      }
      bytes += length;
      size -= length;
    }
  }

  void Finish() {
    if (!carried_.empty())
      Judge(reinterpret_cast<const unsigned char*>(carried_.data()), carried_.size());
    carried_.clear();
  }

private:
  static constexpr std::size_t kLongestLine = 64 * 1024;

  void Carry(const unsigned char* bytes, std::size_t length, bool ends) {
    carried_.append(reinterpret_cast<const char*>(bytes), length);
    if (ends) {
      Finish();
      return;
    }
    if (carried_.size() >= kLongestLine) {
      // A piece ends where its last whole character does.
      const auto* held = reinterpret_cast<const unsigned char*>(carried_.data());
      const std::size_t whole = kernels::WholeSequencesPrefix(held, carried_.size());
      Judge(held, whole == 0 ? carried_.size() : whole);
      carried_.erase(0, whole == 0 ? carried_.size() : whole);
    }
  }

  // Whether the first sequence from 0x80 in `bytes` may be UTF-8: a line
  // of a legacy charset almost always fails there, before the whole check.
  static bool FirstSequenceMayBeUtf8(const unsigned char* bytes, std::size_t size) {
    const std::size_t at = kernels::AsciiPrefix(bytes, size);
    return at == size || kernels::ReadUtf8Sequence(bytes + at, size - at).status != kernels::KernelStatus::InvalidSequence;
  }

  void Judge(const unsigned char* bytes, std::size_t size) {
    if (AllAscii(bytes, size))
      return; // a piece of a long line, all ASCII
    const bool utf8 = FirstSequenceMayBeUtf8(bytes, size) && check_(bytes, size).status == kernels::KernelStatus::Ok;
    ++(utf8 ? scan_.utf8Lines : scan_.otherLines);
    Keep(utf8 ? scan_.utf8Text : scan_.otherText, bytes, size);
  }

  // Whole lines, so that each part is read in its words; of a first line
  // longer than all that is kept, its start.
  static void Keep(std::string& text, const unsigned char* bytes, std::size_t size) {
    if (text.empty() || text.size() + size <= kPartText)
      text.append(reinterpret_cast<const char*>(bytes), std::min(size, kPartText - text.size()));
  }

  InputScan& scan_;
  kernels::Utf8Check check_;
  std::string carried_; // a line's pieces from earlier blocks, when it holds a byte from 0x80
};

// Where each byte value first occurs, from `offset` on.
using FirstOffsets = std::array<std::uint64_t, 256>;

void Count(InputScan& scan, const unsigned char* bytes, std::size_t size, std::uint64_t offset,
           FirstOffsets* first = nullptr) {
  // What an ASCII block holds reads alike in every candidate; its controls
  // are the head's to tell.
  if (AllAscii(bytes, size))
    return;
  // Without a branch a byte; the values new to this block are looked for
  // once each afterwards, and most blocks have none.
  std::array<std::uint8_t, 256> seen{};
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    scan.nonAscii += ((word & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull >> 56;
    for (int k = 0; k < 8; ++k)
      seen[bytes[i + k]] = 1;
  }
  for (; i < size; ++i) {
    scan.nonAscii += bytes[i] >> 7;
    seen[bytes[i]] = 1;
  }
  for (unsigned value = 0; value < 256; ++value) {
    if (seen[value] == 0 || scan.present[value])
      continue;
    scan.present[value] = true;
    if (first != nullptr)
      (*first)[value] = offset + static_cast<std::uint64_t>(
                                     static_cast<const unsigned char*>(std::memchr(bytes, int(value), size)) - bytes);
  }
}

// Bytes of the words around each byte value from 0x80 that the sample lacks:
// what tells apart pages that read the sample alike.
std::vector<std::string> LateWindows(DataInputFile& input, const InputScan& scan, const FirstOffsets& first) {
  std::array<bool, 256> inSample{};
  for (const char byte : scan.sample)
    inSample[static_cast<unsigned char>(byte)] = true;
  // One window around each byte value's first place; windows that overlap
  // are read as one, so that no word is scored twice and a small sample
  // gains no more evidence than the file holds.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> windows;
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (!scan.present[byte] || inSample[byte])
      continue;
    const std::uint64_t from = first[byte] - std::min<std::uint64_t>(first[byte], weights::kLateWordContext);
    windows.emplace_back(from, from + 2 * weights::kLateWordContext);
  }
  std::sort(windows.begin(), windows.end());
  std::vector<std::string> words;
  for (std::size_t i = 0; i < windows.size();) {
    auto [from, to] = windows[i];
    for (++i; i < windows.size() && windows[i].first <= to; ++i)
      to = std::max(to, windows[i].second);
    std::string window(static_cast<std::size_t>(to - from), '\0');
    window.resize(static_cast<std::size_t>(input.ReadAt(window.data(), window.size(), from)));
    words.push_back(std::move(window));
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

InputScan ScanInput(DataInputFile& input, std::uint64_t sampleSize, bool wholeFile) {
  InputScan scan;
  const std::uint64_t wanted = std::max<std::uint64_t>(sampleSize, 1);
  // A head no larger than a block: more than that tells nothing more of
  // marks, Unicode or binary data.
  const std::uint64_t headSize = std::min<std::uint64_t>(wanted, kBlock);
  scan.head = input.Peek(headSize);
  scan.headCut = scan.head.size() == headSize;

  if (!wholeFile || !input.StatusAtOpen().IsRegular()) {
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

  // Kept per thread: a block made and cleared for each input cost a
  // decision over many small files more than reading them; never filled
  // but by reading, so that a short file touches a page of it.
  thread_local const ZeroedBuffer<unsigned char> block(kBlock);
  FirstOffsets first{};
  LineSorter lines(scan);
  std::uint64_t offset = 0;
  std::uint64_t firstNonAscii = UINT64_MAX;
  // Up to the first hole, which would read as zeros only.
  const std::uint64_t dataEnd = input.DataEndFrom(0);
  for (;;) {
    const std::uint64_t got =
        offset >= dataEnd ? 0 : input.ReadAt(block.data(), std::min<std::uint64_t>(kBlock, dataEnd - offset), offset);
    if (got == 0) {
      unsigned char past = 0;
      if (offset >= dataEnd && input.ReadAt(&past, 1, offset) == 1)
        scan.holeAt = offset;
      break;
    }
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
    scan.lateWindows = LateWindows(input, scan, first);
  return scan;
}

InputScan SampleOf(const std::string& text) {
  InputScan scan;
  scan.sample = text;
  for (const char byte : text) {
    scan.present[static_cast<unsigned char>(byte)] = true;
    scan.nonAscii += static_cast<unsigned char>(byte) >> 7;
  }
  return scan;
}

} // namespace Tarsel::Core::decision
