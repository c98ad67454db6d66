// The input looked through once: where its text begins, which byte values
// it holds, and whether it is UTF-8 in one part and not in another.

#include "InputScan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>

#include "../kernels/AsciiScan.h"
#include "../kernels/ByteMarks.h"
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

  // The same as Take, by the block's marks (kernels::ByteMarker): a line
  // is looked at only where it holds a byte from 0x80, from that byte on.
  void TakeMarked(const unsigned char* bytes, std::size_t size, const std::uint64_t* high, const std::uint64_t* feeds) {
    constexpr std::size_t kNone = SIZE_MAX;
    const std::size_t words = (size + 63) / 64;
    std::size_t w = 0;
    std::size_t start = 0;       // of the line so far
    std::uint64_t before = 0;    // the bits of word w before it
    if (!carried_.empty()) {
      // The line that the blocks before began ends at the first line feed.
      while (w < words && feeds[w] == 0)
        ++w;
      if (w == words) {
        Carry(bytes, size, false);
        return;
      }
      const auto at = static_cast<unsigned>(__builtin_ctzll(feeds[w]));
      start = 64 * w + at + 1;
      Carry(bytes, start, true);
      if (at == 63)
        ++w;
      else
        before = (std::uint64_t(2) << at) - 1;
    }
    std::uint64_t others = 0;
    std::size_t firstHigh = kNone; // of the line so far
    for (; w < words; ++w, before = 0) {
      std::uint64_t fromHigh = high[w] & ~before;
      for (std::uint64_t ends = feeds[w] & ~before; ends != 0; ends &= ends - 1) {
        const auto at = static_cast<unsigned>(__builtin_ctzll(ends));
        const std::uint64_t upTo = at == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << at) - 1;
        if (firstHigh == kNone && (fromHigh & upTo) != 0)
          firstHigh = 64 * w + static_cast<std::size_t>(__builtin_ctzll(fromHigh & upTo));
        const std::size_t end = 64 * w + at + 1;
        if (firstHigh != kNone) {
          // A lead whose next byte is no continuation byte begins no
          // sequence: the way most lines of a legacy charset fail.
          if ((bytes[firstHigh + 1] & 0xC0) != 0x80) {
            ++others;
            Keep(scan_.otherText, bytes + start, end - start);
          } else {
            JudgeFrom(bytes + start, end - start, firstHigh - start);
          }
        }
        start = end;
        firstHigh = kNone;
        fromHigh &= ~upTo;
      }
      if (firstHigh == kNone && fromHigh != 0)
        firstHigh = 64 * w + static_cast<std::size_t>(__builtin_ctzll(fromHigh));
    }
    scan_.otherLines += others;
    if (start < size && firstHigh != kNone)
      Carry(bytes + start, size - start, false);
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

  // Judge, of a whole line whose first byte from 0x80 is at `at`.
  void JudgeFrom(const unsigned char* bytes, std::size_t size, std::size_t at) {
    const bool utf8 =
        kernels::ReadUtf8Sequence(bytes + at, size - at).status != kernels::KernelStatus::InvalidSequence &&
        check_(bytes, size).status == kernels::KernelStatus::Ok;
    ++(utf8 ? scan_.utf8Lines : scan_.otherLines);
    Keep(utf8 ? scan_.utf8Text : scan_.otherText, bytes, size);
  }

  // Whole lines, so that each part is read in its words; of a first line
  // longer than all that is kept, its start.
  static void Keep(std::string& text, const unsigned char* bytes, std::size_t size) {
    if (__builtin_expect(text.size() + size <= kPartText, 0) || text.empty())
      text.append(reinterpret_cast<const char*>(bytes), std::min(size, kPartText - text.size()));
  }

  InputScan& scan_;
  kernels::Utf8Check check_;
  std::string carried_; // a line's pieces from earlier blocks, when it holds a byte from 0x80
};

// Where each byte value first occurs.
using FirstOffsets = std::array<std::uint64_t, 256>;

// The byte values of a head held in memory, and how many are from 0x80.
void Count(InputScan& scan, const unsigned char* bytes, std::size_t size) {
  // What an ASCII block holds reads alike in every candidate; its controls
  // are the head's to tell.
  if (AllAscii(bytes, size))
    return;
  // Counted in a register: a store to `present` could be the count's.
  std::uint64_t nonAscii = 0;
  bool* const present = scan.present.data();
  for (std::size_t i = 0; i < size; ++i) {
    nonAscii += bytes[i] >> 7;
    present[bytes[i]] = true;
  }
  scan.nonAscii += nonAscii;
}

// Without a processor's own count, which the build does not assume.
std::uint64_t BitCount(std::uint64_t bits) {
  bits -= bits >> 1 & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
  return ((bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu) * 0x0101010101010101u >> 56;
}

// The byte values of a regular file as its blocks are marked: a value from
// 0x80 is present from where it first occurs, an ASCII one only in a block
// that also holds a byte from 0x80, as Count takes them. Each new value
// is taken by hand; the marker runs over the words in between.
class ByteValues {
public:
  ByteValues(InputScan& scan, FirstOffsets& first)
      : scan_(scan), first_(first), marker_(kernels::ChosenByteMarker()) {}

  // The block's marks, a word of each 64 bytes (the last word's bits past
  // `size` zero); returns how many of its bytes are from 0x80.
  std::uint64_t Mark(const unsigned char* bytes, std::size_t size, std::uint64_t offset, std::uint64_t* high,
                     std::uint64_t* feeds) {
    const std::size_t words = size / 64;
    for (std::size_t w = 0;;) {
      w += marker_(bytes + 64 * w, words - w, known_, high + w, feeds + w);
      if (w == words)
        break;
      TakeNew(bytes + 64 * w, 64, offset + 64 * w);
      kernels::MarkWord(bytes + 64 * w, 64, high[w], feeds[w]);
      ++w;
    }
    if (const std::size_t rest = size % 64; rest != 0) {
      TakeNew(bytes + 64 * words, rest, offset + 64 * words);
      kernels::MarkWord(bytes + 64 * words, rest, high[words], feeds[words]);
    }
    std::uint64_t nonAscii = 0;
    for (std::size_t w = 0; w < (size + 63) / 64; ++w)
      nonAscii += BitCount(high[w]);
    // What an ASCII block holds reads alike in every candidate.
    for (unsigned value = 0; value < 0x80; ++value)
      if (ascii_.Has(static_cast<unsigned char>(value))) {
        if (nonAscii != 0)
          scan_.present[value] = true;
        else
          known_.words[value >> 6] &= ~(std::uint64_t(1) << (value & 63));
      }
    ascii_ = {};
    return nonAscii;
  }

private:
  void TakeNew(const unsigned char* bytes, std::size_t size, std::uint64_t offset) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char value = bytes[i];
      if (known_.Has(value))
        continue;
      known_.Add(value);
      if (value < 0x80) {
        ascii_.Add(value);
        continue;
      }
      scan_.present[value] = true;
      first_[value] = offset + i;
    }
  }

  InputScan& scan_;
  FirstOffsets& first_;
  kernels::ByteMarker marker_;
  kernels::ByteSet known_;  // present, and this block's ASCII values so far
  kernels::ByteSet ascii_;  // those ASCII values
};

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
    Count(scan, bytes, scan.head.size());
    LineSorter lines(scan);
    lines.Take(bytes, scan.head.size());
    lines.Finish();
    return scan;
  }

  // Kept per thread: a block made and cleared for each input cost a
  // decision over many small files more than reading them; zeros from
  // calloc, never filled whole, so that a short file touches a page of each.
  thread_local const ZeroedBuffer<unsigned char> block(kBlock);
  thread_local const ZeroedBuffer<std::uint64_t> high(kBlock / 64);
  thread_local const ZeroedBuffer<std::uint64_t> feeds(kBlock / 64);
  FirstOffsets first{};
  ByteValues values(scan, first);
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
    const std::uint64_t nonAscii = values.Mark(block.data(), static_cast<std::size_t>(got), offset, high.data(), feeds.data());
    scan.nonAscii += nonAscii;
    if (firstNonAscii == UINT64_MAX && nonAscii != 0) {
      std::size_t w = 0;
      while (high[w] == 0)
        ++w;
      firstNonAscii = offset + 64 * w + static_cast<std::uint64_t>(__builtin_ctzll(high[w]));
    }
    lines.TakeMarked(block.data(), static_cast<std::size_t>(got), high.data(), feeds.data());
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
