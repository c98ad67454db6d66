// The candidates' readings of a sample, and their scores.

#include "CandidateReadings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "../detail/UnmarkedUnicode.h"
#include "CharsetReading.h"
#include "ComposedReading.h"
#include "DecisionWeights.h"
#include "MadeOnce.h"
#include "SevenBitDesignations.h"
#include "SingleByteTables.h"
#include "TextCharacters.h"
#include "TextFolding.h"
#include "ZeroedBuffer.h"

namespace Tarsel::Core::decision {

namespace {

// As printf's "%0*X" writes it.
std::string Hex(unsigned value, int digits) {
  std::string text;
  for (unsigned rest = value; rest != 0; rest >>= 4)
    text.insert(text.begin(), "0123456789ABCDEF"[rest & 0xF]);
  if (text.size() < static_cast<std::size_t>(digits))
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

// Byte pairs of the sample that touch a byte from 0x80, with ASCII bytes
// folded already: what every single-byte reading is scored from.
struct BytePair {
  std::uint8_t first;
  std::uint8_t second;
  std::uint32_t count;
  std::uint16_t costsAt; // where the costs of its kind lie (PlaceOfPairKind)
};

// A pair's bytes are a space, a small ASCII letter or a byte from 0x80, one
// of them at least the last: each pair of such bytes numbered.
constexpr std::size_t kByteKinds = 0x80 + 1 + 26;
constexpr std::size_t kPairKinds = kByteKinds * kByteKinds;
constexpr std::size_t ByteKind(std::uint8_t byte) {
  return byte >= 0x80 ? byte - 0x80 : byte == ' ' ? 0x80 : 0x81 + (byte - 'a');
}
constexpr std::uint16_t PairKind(std::uint8_t first, std::uint8_t second) {
  return static_cast<std::uint16_t>(ByteKind(first) * kByteKinds + ByteKind(second));
}
static_assert(kPairKinds < 0xFFFF, "a pair's kind, and its place + 1, fit 16 bits");
// Defined with the entries that it places (PageEntries).
std::uint16_t PlaceOfPairKind(std::uint16_t kind);
struct BytePairs {
  std::vector<BytePair> pairs;
  std::array<std::uint32_t, 256> highCounts{};
  std::vector<std::uint8_t> highPresent; // the bytes from 0x80 that it holds, in order
  AsciiLetters context{}; // of the lines that hold a byte from 0x80
  // What they cost in each model (by its place among LanguageModels()),
  // made at a model's first reading: every reading weighs the same letters.
  mutable std::vector<std::uint64_t> contextCosts;
  bool adjacentHighBytes = false;
  // Each byte from 0x80 that stands alone among ASCII words (its nearest
  // letters on either side ASCII ones) or against a digit: what a page
  // costs that reads it as a letter of another alphabet.
  std::array<std::uint32_t, 256> loneAmongAscii{};
  // Each byte from 0x80 right after a small ASCII letter, and right before
  // a capital one: where a reading that makes it a capital, or a small
  // letter, shifts case inside a word.
  std::array<std::uint32_t, 256> afterSmallAscii{};
  std::array<std::uint32_t, 256> beforeCapitalAscii{};
  // Each byte from 0x80 between two boundaries (bytes that fold to one): a
  // word of one letter, or a mark between spaces, in a reading.
  std::array<std::uint32_t, 256> aloneBetweenBoundaries{};
};

bool IsAsciiLetter(std::uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }
bool IsAsciiDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Whether the byte from 0x80 at `at` stands alone: neither an ASCII letter
// nor another such byte beside it.
bool StandsAlone(const std::string& sample, std::size_t at) {
  const auto touches = [&](std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(sample[i]);
    return byte >= 0x80 || IsAsciiLetter(byte);
  };
  return (at == 0 || !touches(at - 1)) && (at + 1 >= sample.size() || !touches(at + 1));
}

// Whether the nearest letter from `at` on in `step`'s direction is an ASCII
// one, or there is none; bytes from 0x80 count as letters, but not one that
// stands alone: a pair of quotes around a name ("‘ ’" read as KOI8-R's
// "т у") is two lone letters, not each the other's word.
bool AsciiLetterOrNoneBeyond(const std::string& sample, std::ptrdiff_t at, std::ptrdiff_t step) {
  for (std::ptrdiff_t i = at; i >= 0 && i < static_cast<std::ptrdiff_t>(sample.size()); i += step) {
    const auto byte = static_cast<std::uint8_t>(sample[static_cast<std::size_t>(i)]);
    if (byte >= 0x80) {
      if (StandsAlone(sample, static_cast<std::size_t>(i)))
        continue;
      return false;
    }
    if (IsAsciiLetter(byte))
      return true;
  }
  return true;
}

void CountLoneHighBytes(const std::string& sample, BytePairs& bytes) {
  const auto at = [&](std::size_t i) { return i < sample.size() ? static_cast<std::uint8_t>(sample[i]) : std::uint8_t(' '); };
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const std::uint8_t byte = at(i);
    if (byte < 0x80)
      continue;
    const std::uint8_t before = i == 0 ? std::uint8_t(' ') : at(i - 1);
    const std::uint8_t after = at(i + 1);
    if (before >= 0x80 || after >= 0x80 || IsAsciiLetter(before) || IsAsciiLetter(after))
      continue;
    const bool againstDigit = IsAsciiDigit(before) || IsAsciiDigit(after);
    const auto place = static_cast<std::ptrdiff_t>(i);
    if (againstDigit || (AsciiLetterOrNoneBeyond(sample, place - 1, -1) && AsciiLetterOrNoneBeyond(sample, place + 1, 1)))
      ++bytes.loneAmongAscii[byte];
  }
}

BytePairs PairBytes(const std::string& sample) {
  BytePairs bytes;
  // Without a byte from 0x80 there is no pair to count, nor a line that
  // holds one: seven-bit text, which only its own charsets read.
  unsigned char high = 0; // in one or a byte, which vectorises
  for (const char c : sample)
    high |= static_cast<unsigned char>(c);
  if (high < 0x80)
    return bytes;
  // Counted in place, in a table kept per thread; only the entries touched
  // are cleared again.
  thread_local const ZeroedBuffer<std::uint32_t> counts(1 << 16);
  std::vector<std::uint16_t> touched;
  // Cleared on every way out, an exception's too, for the next sample.
  struct Clear {
    const ZeroedBuffer<std::uint32_t>& counts;
    const std::vector<std::uint16_t>& touched;
    ~Clear() {
      for (const std::uint16_t key : touched)
        counts[key] = 0;
    }
  } clear{counts, touched};
  // The ASCII words that tell the languages apart are those of the lines
  // that hold a byte from 0x80, where the readings differ: a line of Polish
  // among pages of English is Polish words, whatever the English around
  // them would make of it. Their letters are counted in pairs.
  std::array<std::uint32_t, kAsciiPairs> line{}, context{};
  std::vector<std::uint16_t> lineTouched, contextTouched; // the entries counted
  bool lineHoldsHigh = false;
  const auto flushLine = [&] {
    for (const std::uint16_t index : lineTouched) {
      if (lineHoldsHigh && (context[index] += line[index]) == line[index])
        contextTouched.push_back(index);
      line[index] = 0;
    }
    lineTouched.clear();
    lineHoldsHigh = false;
  };
  std::uint8_t beforePrevious = 'x';
  std::uint8_t previous = ' ';
  std::uint8_t previousRaw = ' ';
  for (const char c : sample) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x80) {
      if (previousRaw >= 'a' && previousRaw <= 'z')
        ++bytes.afterSmallAscii[byte];
      lineHoldsHigh = true;
      previousRaw = byte;
    } else {
      if (previousRaw >= 0x80 && byte >= 'A' && byte <= 'Z')
        ++bytes.beforeCapitalAscii[previousRaw];
      if (byte == '\n')
        flushLine();
      previousRaw = byte;
      byte = static_cast<std::uint8_t>(Fold(byte));
    }
    if (byte == ' ' && previous == ' ')
      continue;
    if (byte == ' ' && previous >= 0x80 && beforePrevious == ' ')
      ++bytes.aloneBetweenBoundaries[previous];
    if (byte >= 'a' && byte <= 'z' && previous < 0x80) {
      const std::size_t index = AsciiPairIndex(previous, byte);
      if (line[index]++ == 0)
        lineTouched.push_back(static_cast<std::uint16_t>(index));
    }
    if (byte >= 0x80 || previous >= 0x80) {
      const auto key = static_cast<std::uint16_t>(previous << 8 | byte);
      if (counts[key]++ == 0)
        touched.push_back(key);
    }
    beforePrevious = previous;
    previous = byte;
  }
  flushLine();
  bytes.context.reserve(contextTouched.size());
  for (const std::uint16_t index : contextTouched)
    bytes.context.push_back({index, context[index]});
  std::sort(touched.begin(), touched.end());
  bytes.pairs.reserve(touched.size());
  for (const std::uint16_t key : touched) {
    const auto first = std::uint8_t(key >> 8);
    const auto second = std::uint8_t(key & 0xFF);
    bytes.pairs.push_back({first, second, counts[key], PlaceOfPairKind(PairKind(first, second))});
    // Every byte from 0x80 is the second of the pair that it ends.
    if (second >= 0x80)
      bytes.highCounts[second] += counts[key];
    bytes.adjacentHighBytes = bytes.adjacentHighBytes || (first >= 0x80 && second >= 0x80);
  }
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (bytes.highCounts[byte] != 0)
      bytes.highPresent.push_back(static_cast<std::uint8_t>(byte));
  CountLoneHighBytes(sample, bytes);
  return bytes;
}

// The entries that the pages' bytes are made into at their first reading
// (their characters' readings, and places in each model), every page's in
// one buffer of zeros, large enough to come from pages that the system
// zeroes as they are first touched: a short input touches the pages of its
// own few bytes, and no page's table is filled or cleared whole. Each is
// read and written whole, as an atomic is: threads that make the same
// entry at once write the same. A byte's places lie together in every page
// and model, so that a short input's few bytes touch a few pages of them;
// the readings, a page's together, are few. So do a pair's costs, kept
// for every pair of bytes that a page's models have costed once: each
// reading of the same pair in the same page and model is one load. The
// kinds of pair lie in the order they first came, so that the few that
// inputs hold fill a few pages, which threads that start at once do not
// each fault in.
class PageEntries {
public:
  PageEntries()
      : placesAt_(Charsets().size()), readings_(0x80 * Charsets().size()), places_(PlacesCount()),
        pairCosts_(kPairKinds * placesStride_), kindPlaces_(kPairKinds) {}

  // A page's entries: its first, and how far apart its bytes' lie.
  template <typename Entry> struct Strip {
    Entry* first;
    std::size_t stride;
  };
  Strip<std::uint64_t> Readings(const CharsetRow& row) const { return {readings_.data() + 0x80 * RowOf(row), 1}; }
  Strip<std::uint32_t> Places(const CharsetRow& row) const {
    return {places_.data() + placesAt_[RowOf(row)], placesStride_};
  }
  // By the place of the pair's kind, the cost + 1 of the pair in each of
  // the page's models; 0 not made.
  Strip<std::uint16_t> PairCosts(const CharsetRow& row) const {
    return {pairCosts_.data() + placesAt_[RowOf(row)], placesStride_};
  }
  // The place of a PairKind() among the pair costs, given at its first
  // asking and kept.
  std::uint16_t PlaceOfKind(std::uint16_t kind) const {
    std::uint16_t held = __atomic_load_n(&kindPlaces_[kind], __ATOMIC_RELAXED);
    if (held == 0) {
      const std::lock_guard<std::mutex> lock(placing_);
      held = __atomic_load_n(&kindPlaces_[kind], __ATOMIC_RELAXED);
      if (held == 0) {
        held = ++kindsPlaced_;
        __atomic_store_n(&kindPlaces_[kind], held, __ATOMIC_RELAXED);
      }
    }
    return held - 1;
  }

private:
  static std::size_t RowOf(const CharsetRow& row) { return static_cast<std::size_t>(&row - Charsets().data()); }
  std::size_t PlacesCount() {
    for (std::size_t row = 0; row < Charsets().size(); ++row) {
      placesAt_[row] = placesStride_;
      placesStride_ += Charsets()[row].kind == CharsetKind::SingleByte ? ModelsOf(Charsets()[row]).size() : 0;
    }
    return 0x80 * placesStride_;
  }

  std::vector<std::size_t> placesAt_; // by row: its models' first in a byte's places
  std::size_t placesStride_ = 0;      // the places of a byte, in every page
  ZeroedBuffer<std::uint64_t> readings_;
  ZeroedBuffer<std::uint32_t> places_;
  ZeroedBuffer<std::uint16_t> pairCosts_;
  ZeroedBuffer<std::uint16_t> kindPlaces_; // by PairKind(), its place + 1; 0 none yet
  mutable std::mutex placing_;
  mutable std::uint16_t kindsPlaced_ = 0; // under placing_
};

const PageEntries& Entries() {
  static const PageEntries entries;
  return entries;
}

std::uint16_t PlaceOfPairKind(std::uint16_t kind) { return Entries().PlaceOfKind(kind); }

// A single-byte charset's bytes as the models count them: the same for
// every input, made at a byte's first reading in the charset and kept, so
// that a short input makes its own few bytes' alone. The case is that of
// the bytes from 0x80; an ASCII letter's is its own, counted where it
// stands beside one (PairBytes). A byte below 0x80 reads alike in every
// page, as itself.
class ByteReadings {
public:
  explicit ByteReadings(const CharsetRow& row)
      : table_(row.table), entries_(Entries().Readings(row)) {}

  char32_t Folded(std::uint8_t byte) const { return byte < 0x80 ? char32_t(byte) : char32_t(Entry(byte)); }
  // AlphabetOf() the folded character.
  Alphabet AlphabetAt(std::uint8_t byte) const {
    return byte < 0x80 ? AlphabetOf(byte) : static_cast<Alphabet>(Entry(byte) >> 32 & 0xFF);
  }
  bool Small(std::uint8_t byte) const { return byte >= 0x80 && (Entry(byte) & kSmall) != 0; }
  bool Capital(std::uint8_t byte) const { return byte >= 0x80 && (Entry(byte) & kCapital) != 0; }

private:
  static constexpr std::uint64_t kSmall = std::uint64_t(1) << 40;
  static constexpr std::uint64_t kCapital = std::uint64_t(1) << 41;
  static constexpr std::uint64_t kMade = std::uint64_t(1) << 63;

  // The folded character, its alphabet above it, then the case; a top bit
  // for an entry made.
  std::uint64_t Entry(std::uint8_t byte) const {
    std::uint64_t& entry = entries_.first[(byte - 0x80) * entries_.stride];
    std::uint64_t held = __atomic_load_n(&entry, __ATOMIC_RELAXED);
    if (held == 0) {
      const char32_t c = table_[byte];
      const char32_t folded = Fold(c);
      const bool letter = c != kNoCharacter;
      held = kMade | folded | std::uint64_t(AlphabetOf(folded)) << 32 |
             (letter && detail::IsLower(c) ? kSmall : 0) | (letter && detail::IsUpper(c) ? kCapital : 0);
      __atomic_store_n(&entry, held, __ATOMIC_RELAXED);
    }
    return held;
  }

  const char32_t* table_;
  PageEntries::Strip<std::uint64_t> entries_;
};

const ByteReadings& ReadingsOf(const CharsetRow& row) {
  static std::vector<MadeOnce<ByteReadings>> readings(Charsets().size());
  return readings[static_cast<std::size_t>(&row - Charsets().data())].Get([&] { return ByteReadings(row); });
}

// Whether a single-byte charset reads the byte as no text.
bool NoText(const CharsetRow& row, unsigned byte) {
  return row.table[byte] == kNoCharacter || !IsTextCharacter(row.table[byte]);
}

// A lone letter of another alphabet among ASCII words, or against a digit
// ("45°" read as Cyrillic "45а"), costs what two alphabets meeting
// in a word cost: no language writes its letters so, and a page that reads
// Latin text's few accents as such letters would otherwise read them as that
// language's one-letter words. The Greek letters that Latin text writes
// as symbols, those a Western DOS page holds ("PI/π", "10 Ω"), pay nothing
// there; a Greek page's "α" among ASCII words is a lone letter all the same.
bool IsGreekSymbol(char32_t c) {
  static constexpr char32_t kSymbols[] = {U'α', U'Γ', U'δ', U'ε', U'Θ', U'μ', U'π', U'Σ', U'σ', U'τ', U'Φ', U'φ', U'Ω'};
  return std::find(std::begin(kSymbols), std::end(kSymbols), c) != std::end(kSymbols);
}

std::uint64_t LoneLettersCost(const BytePairs& bytes, const CharsetRow& row) {
  std::uint64_t cost = 0;
  for (const std::uint8_t byte : bytes.highPresent) {
    if (bytes.loneAmongAscii[byte] == 0 || row.table[byte] == kNoCharacter)
      continue;
    const Alphabet alphabet = AlphabetOf(row.table[byte]);
    if (alphabet != Alphabet::None && alphabet != Alphabet::Latin &&
        !(row.script == Script::Latin && IsGreekSymbol(row.table[byte])))
      cost += std::uint64_t(weights::kAlphabetsMeet) * bytes.loneAmongAscii[byte];
  }
  return cost;
}

// How often the row reads a small letter then a capital where one of the
// two is an ASCII letter.
std::uint64_t CaseShiftsBesideAscii(const BytePairs& bytes, const ByteReadings& readings) {
  std::uint64_t shifts = 0;
  for (const std::uint8_t byte : bytes.highPresent)
    shifts += std::uint64_t(readings.Capital(byte)) * bytes.afterSmallAscii[byte] +
              std::uint64_t(readings.Small(byte)) * bytes.beforeCapitalAscii[byte];
  return shifts;
}

// How often the row reads a small letter then a capital in the byte pairs.
std::uint64_t CaseShiftsThroughTable(const BytePairs& bytes, const CharsetRow& row) {
  const ByteReadings& readings = ReadingsOf(row);
  std::uint64_t shifts = CaseShiftsBesideAscii(bytes, readings);
  for (const BytePair& pair : bytes.pairs)
    shifts += readings.Small(pair.first) && readings.Capital(pair.second) ? pair.count : 0;
  return shifts;
}

// Byte values from 0x80, one bit each.
using HighBytes = std::array<std::uint64_t, 2>;

HighBytes PresentHighBytes(const InputScan& scan) {
  HighBytes bits{};
  for (unsigned byte = 0x80; byte < 256; ++byte)
    bits[(byte - 0x80) / 64] |= std::uint64_t(scan.present[byte]) << (byte % 64);
  return bits;
}

bool AnyOf(const HighBytes& a, const HighBytes& b) { return ((a[0] & b[0]) | (a[1] & b[1])) != 0; }

// What a single-byte page reads from 0x80 as no text, and as a combining
// mark: the same for every input, made once for every page, so that most
// pages are passed by a few instructions.
struct PageBytes {
  HighBytes noText{};
  HighBytes marks{};
};

const PageBytes& PageBytesOf(const CharsetRow& row) {
  static const std::vector<PageBytes> pages = [] {
    std::vector<PageBytes> made(Charsets().size());
    for (std::size_t i = 0; i < made.size(); ++i) {
      const CharsetRow& page = Charsets()[i];
      if (page.kind != CharsetKind::SingleByte || page.table == nullptr)
        continue;
      for (unsigned byte = 0x80; byte < 256; ++byte) {
        const std::uint64_t bit = std::uint64_t(1) << (byte % 64);
        if (NoText(page, byte))
          made[i].noText[(byte - 0x80) / 64] |= bit;
        if (page.table[byte] >= 0x300 && page.table[byte] <= 0x36F)
          made[i].marks[(byte - 0x80) / 64] |= bit;
      }
    }
    return made;
  }();
  return pages[static_cast<std::size_t>(&row - Charsets().data())];
}

bool ComposesAny(const CharsetRow& row, const HighBytes& present) { return AnyOf(PageBytesOf(row).marks, present); }

// Why a single-byte charset cannot have written the input, or nothing.
std::string TableRefuses(const CharsetRow& row, const InputScan& scan, const HighBytes& present) {
  if (!AnyOf(PageBytesOf(row).noText, present))
    return {};
  const char32_t* table = row.table;
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    if (!scan.present[byte] || !NoText(row, byte))
      continue;
    if (table[byte] == kNoCharacter)
      return "has no character for 0x" + Hex(byte, 2);
    if (!IsTextCharacter(table[byte]))
      return "reads 0x" + Hex(byte, 2) + " as a control character, U+" + Hex(table[byte], 4);
  }
  return {};
}

std::uint64_t Units(const FoldedPairs& pairs) {
  std::uint64_t units = 0;
  for (const FoldedPair& pair : pairs)
    units += pair.count;
  return units;
}

// Where each byte's character, as the models count it, stands in each
// model of a single-byte charset's languages, and what it costs there: the
// same for every input, looked up at the byte's first reading in the
// charset and kept, so that a short input looks up its own few bytes, and
// every later reading costs its bytes and pairs without looking its
// characters up. A byte below 0x80 reads alike in every page: its model's.
class BytePlaces {
public:
  explicit BytePlaces(const CharsetRow& row)
      : readings_(&ReadingsOf(row)), entries_(Entries().Places(row)) {}

  ScoringModel::Placed Place(const ScoringModel& scoring, std::size_t model, std::uint8_t byte) const {
    if (byte < 0x80)
      return scoring.AsciiPlace(byte);
    const std::uint32_t index = Entry(scoring, model, byte) & kNoIndex;
    return {index == kNoIndex ? ScoringModel::kNone : index, readings_->AlphabetAt(byte),
            readings_->Folded(byte)};
  }
  // What a byte from 0x80 costs as a character.
  std::uint32_t Cost(const ScoringModel& scoring, std::size_t model, std::uint8_t byte) const {
    return Entry(scoring, model, byte) >> 16 & 0x7FFF;
  }

private:
  // The character's index in 16 bits, then its cost in 15, with a top bit
  // for an entry made: small, for a reading reads a byte's in every model.
  std::uint32_t Entry(const ScoringModel& scoring, std::size_t model, std::uint8_t byte) const {
    std::uint32_t& entry = entries_.first[(byte - 0x80) * entries_.stride + model];
    std::uint32_t held = __atomic_load_n(&entry, __ATOMIC_RELAXED);
    if (held == 0) {
      const std::uint32_t index = scoring.IndexOf(readings_->Folded(byte));
      held = kMade | scoring.CharacterCostAt(index) << 16 | (index == ScoringModel::kNone ? kNoIndex : index);
      __atomic_store_n(&entry, held, __ATOMIC_RELAXED);
    }
    return held;
  }
  static constexpr std::uint32_t kMade = std::uint32_t(1) << 31;
  static constexpr std::uint32_t kNoIndex = 0xFFFF;
  static_assert(weights::kUnseenCharacter < 0x8000, "an unseen character's cost fits a place's 15 bits");

  const ByteReadings* readings_;
  PageEntries::Strip<std::uint32_t> entries_;
};

const BytePlaces& PlacesOf(const CharsetRow& row) {
  static std::vector<MadeOnce<BytePlaces>> places(Charsets().size());
  return places[static_cast<std::size_t>(&row - Charsets().data())].Get([&] { return BytePlaces(row); });
}

// What the ASCII letters around cost in one model.
std::uint64_t ContextCost(const ScoringModel& scoring, const BytePairs& bytes) {
  if (bytes.contextCosts.empty())
    bytes.contextCosts.assign(LanguageModelCount(), UINT64_MAX);
  std::uint64_t& cost = bytes.contextCosts[static_cast<std::size_t>(&scoring.Model() - LanguageModels())];
  if (cost == UINT64_MAX)
    cost = ContextCostIn(scoring, bytes.context);
  return cost;
}

// A single-byte reading's languages, by the index of each in ModelsOf(row),
// ranked by what its characters alone cost, and the ASCII letters around
// them, the likeliest first, with that cost.
std::vector<std::pair<std::uint64_t, std::size_t>> LanguagesByCharacters(const CharsetRow& row,
                                                                         const BytePairs& bytes) {
  const std::vector<const LanguageModel*>& models = ModelsOf(row);
  const BytePlaces& places = PlacesOf(row);
  std::vector<std::pair<std::uint64_t, std::size_t>> ranked;
  ranked.reserve(models.size());
  thread_local std::vector<const ScoringModel*> scoring;
  scoring.clear();
  for (std::size_t i = 0; i < models.size(); ++i) {
    scoring.push_back(&ScoringModelOf(*models[i]));
    ranked.emplace_back(ContextCost(*scoring[i], bytes), i);
  }
  // A byte's places in every model lie together. A word of one letter
  // that a language never writes alone ranks it lower ("à" alone is French,
  // not Italian).
  for (const std::uint8_t byte : bytes.highPresent)
    for (std::size_t i = 0; i < models.size(); ++i) {
      ranked[i].first += std::uint64_t(places.Cost(*scoring[i], i, byte)) * bytes.highCounts[byte];
      if (bytes.aloneBetweenBoundaries[byte] != 0)
        ranked[i].first += std::uint64_t(scoring[i]->AloneCostAt(places.Place(*scoring[i], i, byte))) *
                           bytes.aloneBetweenBoundaries[byte];
    }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return ranked;
}

// The cheapest of a single-byte reading's languages for its byte pairs, as
// BestFit finds it for the same pairs through the table.
LanguageFit BestFitOfTable(const CharsetRow& row, const std::vector<std::size_t>& languages, const BytePairs& bytes) {
  const std::vector<const LanguageModel*>& models = ModelsOf(row);
  const BytePlaces& places = PlacesOf(row);
  const ByteReadings& readings = ReadingsOf(row);
  // The shifts of case, the same in every language, counted in the first
  // language's pass over the pairs.
  std::uint64_t shifts = CaseShiftsBesideAscii(bytes, readings);
  for (const BytePair& pair : bytes.pairs)
    shifts += readings.Small(pair.first) && readings.Capital(pair.second) ? pair.count : 0;
  LanguageFit fit;
  const PageEntries::Strip<std::uint16_t> kept = Entries().PairCosts(row);
  // The bytes from 0x80 placed for a pair not costed before, in every
  // language byte by byte, as a byte's places lie together; kept per thread.
  thread_local std::array<ScoringModel::Placed, 0x80> placed;
  for (const std::size_t i : languages) {
    const ScoringModel& scoring = ScoringModelOf(*models[i]);
    bool highPlaced = false;
    const auto placeHigh = [&] {
      if (!highPlaced) {
        for (const std::uint8_t byte : bytes.highPresent)
          placed[byte - 0x80] = places.Place(scoring, i, byte);
        highPlaced = true;
      }
    };
    const auto costOf = [&](const BytePair& pair) {
      placeHigh();
      const auto at = [&](std::uint8_t byte) { return byte < 0x80 ? scoring.AsciiPlace(byte) : placed[byte - 0x80]; };
      return scoring.ConditionalCostAt(at(pair.first), at(pair.second));
    };
    const std::uint64_t around = ContextCost(scoring, bytes);
    std::uint64_t cost = 0;
    for (const BytePair& pair : bytes.pairs) {
      // Threads that make the same entry at once write the same.
      static_assert(0xFF + weights::kAlphabetsMeet + 0xFF < 0xFFFF, "a pair's cost + 1 fits its entry");
      std::uint16_t& entry = kept.first[pair.costsAt * kept.stride + i];
      std::uint16_t held = __atomic_load_n(&entry, __ATOMIC_RELAXED);
      if (held == 0) {
        held = static_cast<std::uint16_t>(costOf(pair) + 1);
        __atomic_store_n(&entry, held, __ATOMIC_RELAXED);
      }
      cost += std::uint64_t(held - 1u) * pair.count;
    }
    for (const std::uint8_t byte : bytes.highPresent)
      if (bytes.aloneBetweenBoundaries[byte] != 0) {
        placeHigh();
        cost += std::uint64_t(scoring.AloneCostAt(placed[byte - 0x80])) * bytes.aloneBetweenBoundaries[byte];
      }
    cost += shifts * models[i]->caseShiftCost;
    if (fit.model == nullptr || cost + around < fit.cost + fit.contextCost)
      fit = {models[i], cost, around};
  }
  fit.cost += LoneLettersCost(bytes, row);
  return fit;
}

// Every language of a page, by its index in ModelsOf(row), in that order.
std::vector<std::size_t> EveryLanguageOf(const CharsetRow& row) {
  std::vector<std::size_t> languages(ModelsOf(row).size());
  for (std::size_t i = 0; i < languages.size(); ++i)
    languages[i] = i;
  return languages;
}

// What a charset reads of the scored pieces: the sample's first bytes, which
// may end inside a character, and each window past the sample, which may
// begin and end inside one too. A window is read from the first place where
// its characters begin: after a space or line break when its first half
// holds one, else at the first of its first bytes that the charset reads it
// from; whatever it could not read from any of them, it refuses.
struct ScoredPieces {
  const std::string* first = nullptr;
  bool firstCut = false;
  const std::vector<std::string>* windows = nullptr;
};

std::size_t AfterFirstBreak(const std::string& window) {
  for (std::size_t at = 0; at < window.size() / 2; ++at)
    if (window[at] == ' ' || window[at] == '\n' || window[at] == '\t' || window[at] == '\r')
      return at + 1;
  return 0;
}

// Characters that IsTextCharacter() holds, told in a few compares without
// a branch: printable ASCII, the line feed, and the alphabets, syllables
// and ideographs below the surrogates and beyond private use.
// Compared as signed, which every vector unit compares without a bias: a
// value beyond that is none of them.
constexpr std::uint32_t SurelyText(char32_t c) {
  const auto u = static_cast<std::int32_t>(c);
  return std::uint32_t((u >= 0x20) & (u < 0x7F)) | std::uint32_t(u == 0x0A) | std::uint32_t((u >= 0xA0) & (u < 0xD800)) |
         std::uint32_t((u >= 0xF900) & (u < 0xFDD0)) | std::uint32_t((u >= 0xFDF0) & (u < 0xFFFE));
}

// Why `text` cannot be text, or nothing.
std::string ControlIn(const std::u32string& text) {
  // Looked through a block at a time, which vectorises; a block that holds
  // any other character is asked character by character.
  constexpr std::size_t kBlock = 16;
  const char32_t* const characters = text.data();
  const auto exact = [&](std::size_t from, std::size_t to) -> std::string {
    for (std::size_t i = from; i < to; ++i)
      if (!IsTextCharacter(characters[i]))
        return "reads a control character, U+" + Hex(characters[i], 4);
    return {};
  };
  std::size_t at = 0;
  for (; at + kBlock <= text.size(); at += kBlock) {
    std::uint32_t sure = 1;
    for (std::size_t i = 0; i < kBlock; ++i)
      sure &= SurelyText(characters[at + i]);
    if (sure == 0)
      if (std::string control = exact(at, at + kBlock); !control.empty())
        return control;
  }
  return exact(at, text.size());
}

// A page that composes is read from its table and the compositions learnt
// from iconv: iconv's text, without a converter's call for each piece.
void ReadThroughIconv(CandidateReading& candidate, const ScoredPieces& pieces) {
  const CharsetRow& row = *candidate.row;
  const auto readPiece = [&row](const std::string& piece, bool cut) {
    return row.kind == CharsetKind::SingleByte ? ReadComposing(row, piece) : ReadAs(row.name, piece, cut);
  };
  CharsetReading reading = readPiece(*pieces.first, pieces.firstCut);
  if (!reading.known) {
    candidate.lostBecause = "iconv has no converter for it";
    return;
  }
  if (!reading.valid) {
    candidate.lostBecause = "refuses the byte at " + std::to_string(reading.invalidAt);
    return;
  }
  std::u32string text = std::move(reading.text);
  std::uint64_t offset = pieces.first->size();
  for (const std::string& window : *pieces.windows) {
    // The windows are kept apart, as lines of their own.
    text += U'\n';
    ++offset;
    bool read = false;
    std::uint64_t invalidAt = 0;
    const std::size_t breakAt = AfterFirstBreak(window);
    const std::size_t starts[] = {breakAt, 0, 1, 2, 3};
    for (std::size_t i = 0; i < std::size(starts) && !read; ++i) {
      const std::size_t from = starts[i];
      if ((i != 0 && from == breakAt) || from >= window.size())
        continue;
      CharsetReading part = readPiece(window.substr(from), true);
      if (part.valid) {
        text += part.text;
        read = true;
      } else {
        invalidAt = std::max<std::uint64_t>(invalidAt, from + part.invalidAt);
      }
    }
    if (!read && !window.empty()) {
      candidate.lostBecause = "refuses the byte at " + std::to_string(offset + invalidAt);
      return;
    }
    offset += window.size();
  }
  candidate.lostBecause = ControlIn(text);
  if (candidate.Viable())
    candidate.text = std::move(text);
}

// Whether a page that composes read the sample as its table does, each
// byte one character and nothing composed, with no windows past it: its
// text's pairs are then the sample's byte pairs, each read through the
// table, and it is scored from those as a page that does not compose. A
// byte below 0x80 that the page reads as another character, a byte from
// 0x80 that it reads as ASCII, or more pairs than a text's pairs count
// (PairsOf), and its text is scored as text.
bool ReadAsItsTable(const CandidateReading& candidate, const BytePairs& bytes, const InputScan& scan,
                    const ScoredPieces& pieces) {
  constexpr std::size_t kMostTextPairs = (1 << 14) / 2;
  if (!candidate.composes || !pieces.windows->empty() || candidate.text.size() != pieces.first->size() ||
      bytes.pairs.size() >= kMostTextPairs)
    return false;
  const char32_t* const table = candidate.row->table;
  for (unsigned byte = 0; byte < 256; ++byte)
    if (scan.present[byte] && (byte < 0x80 ? table[byte] != byte : table[byte] < 0x80))
      return false;
  return true;
}

// The rows of Unicode without a mark: no registry's, for the registry holds
// the charsets that need weighing to be told, but weighed as its rows are. Without a mark or
// zero bytes, such a file is rare: it needs a minor page's evidence.
constexpr unsigned kUnmarkedUnicodePrior = 6;
const CharsetRow kUnicodeRows[] = {
    {"UTF-16LE", "", Script::Chinese, CharsetKind::MultiByte, kUnmarkedUnicodePrior, nullptr, "", nullptr, 1200, "UTF-16LE"},
    {"UTF-16BE", "", Script::Chinese, CharsetKind::MultiByte, kUnmarkedUnicodePrior, nullptr, "", nullptr, 1201, "UTF-16BE"},
    {"UTF-32LE", "", Script::Chinese, CharsetKind::MultiByte, kUnmarkedUnicodePrior, nullptr, "", nullptr, 12000, "UTF-32LE"},
    {"UTF-32BE", "", Script::Chinese, CharsetKind::MultiByte, kUnmarkedUnicodePrior, nullptr, "", nullptr, 12001, "UTF-32BE"},
    // Lines of UTF-8 in a file of another charset: the commonest of all.
    {"UTF-8", "", Script::Latin, CharsetKind::MultiByte, 0, nullptr, "", nullptr, 65001, "UTF-8"},
};

const CharsetRow* UnicodeRow(const std::string& charset) {
  for (const CharsetRow& row : kUnicodeRows)
    if (charset == row.name)
      return &row;
  return nullptr;
}

const std::vector<const LanguageModel*>& EveryModel() {
  static const std::vector<const LanguageModel*> models = [] {
    std::vector<const LanguageModel*> all;
    for (std::size_t i = 0; i < LanguageModelCount(); ++i)
      all.push_back(&LanguageModels()[i]);
    return all;
  }();
  return models;
}

// The folded characters that some model holds, in order.
const std::vector<char32_t>& CharactersOfAnyModel() {
  static const std::vector<char32_t> characters = [] {
    std::vector<char32_t> all;
    for (const LanguageModel* model : EveryModel())
      all.insert(all.end(), model->characters, model->characters + model->characterCount);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return characters;
}

// The UTF-16 readings of a sample that holds no zero byte, when its units
// read as CJK text: what nothing else may read, or a legacy CJK page may.
std::vector<CandidateReading> UnicodeWithoutZeroBytes(const InputScan& scan) {
  std::vector<CandidateReading> readings;
  const std::size_t size = std::min<std::size_t>(scan.head.size(), weights::kScoredBytes);
  if (!MayBeUtf16WithoutZeroBytes(scan.head.substr(0, size)))
    return readings;
  const std::string head = scan.head.substr(0, size);
  const detail::UnicodeVerdict wide = detail::UnmarkedUnicode(head, true, false);
  if (!wide.charset.empty())
    readings.push_back(ReadUnicode(wide.charset, head, false));
  else if (wide.ambiguous)
    for (const char* charset : {"UTF-16LE", "UTF-16BE"})
      readings.push_back(ReadUnicode(charset, head, false));
  return readings;
}

// Whether the candidate's superset reads the input too: the weighing
// then answers the superset for both, and the candidate's score is never
// asked.
bool SupersetReadsIt(const CandidateReading& candidate, const std::vector<CandidateReading>& candidates) {
  if (candidate.row->superset == nullptr)
    return false;
  const CharsetRow* superset = FindCharset(candidate.row->superset);
  for (const CandidateReading& other : candidates)
    if (other.row == superset)
      return other.Viable();
  return false;
}

// The words around the first place of each byte value from 0x80 that the
// sample holds only past its scored bytes, a window each, those that overlap
// as one: a value that only the unscored rest of the sample holds would
// otherwise tell pages apart unread ("÷" at byte 24,281 of Russian text is
// "¤" in KOI8-RU), and pages that differ in it be taken for the same words.
std::vector<std::string> WindowsPastScoredBytes(const std::string& sample) {
  std::vector<std::string> windows;
  if (sample.size() <= weights::kScoredBytes)
    return windows;
  std::array<bool, 256> scored{};
  for (std::size_t i = 0; i < weights::kScoredBytes; ++i)
    scored[static_cast<unsigned char>(sample[i])] = true;
  std::array<std::size_t, 256> first;
  first.fill(SIZE_MAX);
  for (std::size_t i = weights::kScoredBytes; i < sample.size(); ++i) {
    const auto byte = static_cast<unsigned char>(sample[i]);
    if (byte >= 0x80 && !scored[byte] && first[byte] == SIZE_MAX)
      first[byte] = i;
  }
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (first[byte] != SIZE_MAX)
      spans.emplace_back(std::max<std::size_t>(weights::kScoredBytes, first[byte] - weights::kLateWordContext),
                         std::min(sample.size(), first[byte] + weights::kLateWordContext));
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 0; i < spans.size();) {
    auto [from, to] = spans[i];
    for (++i; i < spans.size() && spans[i].first <= to; ++i)
      to = std::max(to, spans[i].second);
    windows.push_back(sample.substr(from, to - from));
  }
  return windows;
}

} // namespace

bool MayBeUtf16WithoutZeroBytes(const std::string& head) {
  // Half its units or more are no pair of printable ASCII bytes, so a
  // quarter of its bytes or more are not printable ASCII: what text of an
  // alphabet in a legacy page never is, told without reading any unit.
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  if (head.empty() || std::memchr(bytes, 0, head.size()) != nullptr)
    return false;
  std::uint32_t unprintable = 0; // in one compare a byte, which vectorises
  for (std::size_t i = 0; i < head.size(); ++i)
    unprintable += static_cast<std::uint8_t>(bytes[i] - 0x20) > 0x5E;
  return unprintable * 4 >= head.size();
}

// What a table reading's byte pairs cost, in its language, where each byte
// is ASCII or shared punctuation; nothing where the sample holds none.
std::uint64_t SharedPunctuationCost(const BytePairs& bytes, const CandidateReading& candidate) {
  const char32_t* table = candidate.row->table;
  if (std::none_of(bytes.highPresent.begin(), bytes.highPresent.end(),
                   [&](std::uint8_t byte) { return IsSharedPunctuation(table[byte]); }))
    return 0;
  const auto shared = [&](std::uint8_t byte) { return byte < 0x80 || IsSharedPunctuation(table[byte]); };
  const auto character = [&](std::uint8_t byte) { return byte < 0x80 ? char32_t(byte) : table[byte]; };
  const ScoringModel& scoring = ScoringModelOf(*candidate.language);
  std::uint64_t cost = 0;
  for (const BytePair& pair : bytes.pairs)
    if (shared(pair.first) && shared(pair.second))
      cost += std::uint64_t(scoring.ConditionalCost(character(pair.first), character(pair.second))) * pair.count;
  return cost;
}

std::vector<CandidateReading> ReadCandidates(const InputScan& scan, const std::string& whole, bool wholeCut,
                                             const CharsetRow* declared) {
  // Every byte value is read in its words: those that the scored part of
  // the sample lacks in windows of the sample's own, then the file's past it.
  std::vector<std::string> windows = WindowsPastScoredBytes(whole);
  windows.insert(windows.end(), scan.lateWindows.begin(), scan.lateWindows.end());
  // A table reads every byte alike wherever it stands: its pairs are
  // counted over the pieces put together, a window a line.
  std::string sample = whole.substr(0, weights::kScoredBytes);
  const std::string scored = windows.empty() ? std::string() : sample;
  for (const std::string& window : windows) {
    sample += '\n';
    sample += window;
  }
  const ScoredPieces pieces{windows.empty() ? &sample : &scored, wholeCut || whole.size() > weights::kScoredBytes,
                            &windows};
  const BytePairs bytes = PairBytes(sample);
  const bool designated = HasSevenBitDesignations(sample);
  std::vector<CandidateReading> candidates;
  candidates.reserve(Charsets().size() + std::size(kUnicodeRows));
  const HighBytes present = PresentHighBytes(scan);
  for (const CharsetRow& row : Charsets()) {
    CandidateReading candidate;
    candidate.row = &row;
    // Seven-bit text is ASCII to every other charset.
    if (scan.nonAscii == 0 && row.kind != CharsetKind::SevenBit) {
      candidate.lostBecause = "reads it as ASCII";
      candidates.push_back(std::move(candidate));
      continue;
    }
    switch (row.kind) {
    case CharsetKind::SingleByte:
      if (row.table == nullptr) {
        candidate.lostBecause = "no table reads it";
        break;
      }
      candidate.lostBecause = TableRefuses(row, scan, present);
      candidate.lostForAByte = !candidate.lostBecause.empty();
      candidate.composes = candidate.Viable() && ComposesAny(row, present);
      if (candidate.composes)
        ReadThroughIconv(candidate, pieces);
      break;
    case CharsetKind::MultiByte:
      if (!bytes.adjacentHighBytes)
        candidate.lostBecause = "no two bytes from 0x80 meet, as its characters do";
      else
        ReadThroughIconv(candidate, pieces);
      break;
    case CharsetKind::SevenBit:
      if (!designated)
        candidate.lostBecause = "no escape sequence designates its characters";
      else
        ReadThroughIconv(candidate, pieces);
      if (candidate.Viable() &&
          std::none_of(candidate.text.begin(), candidate.text.end(), [](char32_t c) { return c >= 0x80; }))
        candidate.lostBecause = "reads no character beyond ASCII";
      break;
    }
    candidates.push_back(std::move(candidate));
  }

  // UTF-16 of CJK text, which holds no zero byte, competes with the legacy
  // pages, scored as they are.
  for (CandidateReading& unicode : UnicodeWithoutZeroBytes(scan))
    candidates.push_back(std::move(unicode));

  // Each single-byte reading is scored by pairs in the few languages of its
  // charset that its characters alone fit best. A table reads each byte
  // pair as one pair of characters: its units are the byte pairs'.
  std::uint64_t tableUnits = 0;
  for (const BytePair& pair : bytes.pairs)
    tableUnits += pair.count;
  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable() || candidate.row->kind != CharsetKind::SingleByte || candidate.composes)
      continue;
    const auto ranked = LanguagesByCharacters(*candidate.row, bytes);
    std::vector<std::size_t> languages;
    for (std::size_t i = 0; i < ranked.size() && i < weights::kLanguagesScoredByPairs; ++i)
      languages.push_back(ranked[i].second);
    candidate.units = tableUnits;
    const LanguageFit fit = BestFitOfTable(*candidate.row, languages, bytes);
    candidate.language = fit.model;
    candidate.cost = fit.cost;
    candidate.contextCost = fit.contextCost;
  }
  // The likeliest single-byte reading's language is what the others are
  // weighed against: each page that writes it is scored in it too, so that
  // two readings of nearly the same text are told apart in one language,
  // not each in a language that its characters alone happened to rank first.
  const auto scoredByTable = [](const CandidateReading& candidate) {
    return candidate.Viable() && candidate.language != nullptr && candidate.row->kind == CharsetKind::SingleByte &&
           !candidate.composes;
  };
  std::uint64_t leastAround = UINT64_MAX;
  for (const CandidateReading& candidate : candidates)
    if (scoredByTable(candidate))
      leastAround = std::min(leastAround, candidate.contextCost);
  // As the weighing will have it: every reading pays for the letters around.
  const auto weighed = [&](const CandidateReading& candidate) {
    return candidate.cost + candidate.row->priorBits * std::uint64_t(weights::kCostUnitsPerBit) +
           candidate.contextCost - leastAround;
  };
  const CandidateReading* leader = nullptr;
  for (const CandidateReading& candidate : candidates)
    if (scoredByTable(candidate) && (leader == nullptr || weighed(candidate) < weighed(*leader)))
      leader = &candidate;
  const LanguageModel* leading = leader != nullptr ? leader->language : nullptr;
  for (CandidateReading& candidate : candidates) {
    // A reading of the leader's text is weighed as the leader is: it needs
    // no second score.
    if (leading == nullptr || !candidate.Viable() || candidate.language == nullptr || candidate.language == leading ||
        candidate.row->kind != CharsetKind::SingleByte || candidate.composes || SameText(candidate, *leader, scan))
      continue;
    const std::vector<const LanguageModel*>& models = ModelsOf(*candidate.row);
    const auto at = std::find(models.begin(), models.end(), leading);
    if (at == models.end())
      continue;
    const LanguageFit fit =
        BestFitOfTable(*candidate.row, {static_cast<std::size_t>(at - models.begin())}, bytes);
    if (fit.cost + fit.contextCost < candidate.cost + candidate.contextCost) {
      candidate.language = fit.model;
      candidate.cost = fit.cost;
      candidate.contextCost = fit.contextCost;
    }
  }

  // The readings through iconv, scored from their text; a multi-byte one
  // (never of a Latin language) after its superset, and not at all when
  // the superset reads the input too, unless the input declares it.
  const auto scoreText = [&](CandidateReading& candidate) {
    if (ModelsOf(*candidate.row).empty()) {
      candidate.lostBecause = "no model of its languages";
      return;
    }
    if (ReadAsItsTable(candidate, bytes, scan, pieces)) {
      const LanguageFit fit = BestFitOfTable(*candidate.row, EveryLanguageOf(*candidate.row), bytes);
      candidate.language = fit.model;
      candidate.cost = fit.cost;
      candidate.contextCost = fit.contextCost;
      candidate.units = tableUnits;
      return;
    }
    AloneCharacters alone;
    candidate.pairs = PairsOf(candidate.text, &alone);
    // A page that composes shifts case as its table's letters do (a mark
    // between two letters aside); the multi-byte charsets write languages
    // without case.
    const std::uint64_t shifts =
        candidate.row->kind == CharsetKind::SingleByte ? CaseShiftsThroughTable(bytes, *candidate.row) : 0;
    const LanguageFit fit = BestFit(ModelsOf(*candidate.row), candidate.pairs, bytes.context, shifts, alone);
    candidate.language = fit.model;
    candidate.cost = fit.cost + (candidate.row->kind == CharsetKind::SingleByte ? LoneLettersCost(bytes, *candidate.row) : 0);
    candidate.contextCost = fit.contextCost;
  };
  std::vector<CandidateReading*> subsets;
  for (CandidateReading& candidate : candidates) {
    if (!candidate.Viable() || candidate.language != nullptr)
      continue;
    if (candidate.row->kind == CharsetKind::SingleByte && !candidate.composes) {
      candidate.lostBecause = "no model of its languages";
      continue;
    }
    if (candidate.row->kind == CharsetKind::MultiByte && candidate.row->superset != nullptr &&
        candidate.row != declared) {
      subsets.push_back(&candidate);
      continue;
    }
    scoreText(candidate);
  }
  for (CandidateReading* candidate : subsets)
    if (ModelsOf(*candidate->row).empty() || !SupersetReadsIt(*candidate, candidates))
      scoreText(*candidate);
  for (CandidateReading& candidate : candidates)
    if ((candidate.row->kind != CharsetKind::SingleByte || candidate.composes) && !candidate.pairs.empty())
      candidate.units = Units(candidate.pairs);
  const auto weighedByContext = [](const CandidateReading& candidate) {
    return candidate.Viable() && candidate.language != nullptr && !IsUnmarkedUnicode(*candidate.row);
  };
  // The ASCII words around, pairs of their letters, say which language the
  // lines are in, and every reading pays for them in its own: a Latin
  // language's words cost a Cyrillic or Hebrew model what the Latin words
  // of its own text do (markup, names), more than in the language they are
  // (a Latin text's "å" read as WINDOWS-1255's dagger was Hebrew with free
  // Norwegian words). The best-fitting reading pays none.
  std::uint64_t leastWords = UINT64_MAX;
  for (const CandidateReading& candidate : candidates)
    if (weighedByContext(candidate))
      leastWords = std::min(leastWords, candidate.contextCost);
  for (CandidateReading& candidate : candidates)
    if (weighedByContext(candidate))
      candidate.contextCost -= leastWords;
  for (CandidateReading& candidate : candidates)
    if (scoredByTable(candidate))
      candidate.sharedPunctuationCost = SharedPunctuationCost(bytes, candidate);
  return candidates;
}

CandidateReading ReadUnicode(const std::string& charset, const std::string& bytes, bool unknownUnscored) {
  CandidateReading candidate;
  candidate.row = UnicodeRow(charset);
  CharsetReading reading = ReadAs(charset, bytes.substr(0, weights::kScoredBytes), true);
  if (!reading.valid) {
    candidate.lostBecause = "refuses the byte at " + std::to_string(reading.invalidAt);
    return candidate;
  }
  candidate.lostBecause = ControlIn(reading.text);
  if (!candidate.Viable())
    return candidate;
  candidate.text = std::move(reading.text);
  std::u32string scored = candidate.text;
  if (unknownUnscored) {
    const std::vector<char32_t>& known = CharactersOfAnyModel();
    for (char32_t& c : scored)
      if (c >= 0x80 && !std::binary_search(known.begin(), known.end(), Fold(c)))
        c = U' ';
  }
  const AsciiLetters context = AsciiLettersOf(scored);
  AloneCharacters alone;
  candidate.pairs = PairsOf(scored, &alone);
  candidate.units = Units(candidate.pairs);
  const LanguageFit fit = BestFit(EveryModel(), candidate.pairs, context, 0, alone);
  candidate.language = fit.model;
  candidate.cost = fit.cost;
  // The letters around chose the language; they are no evidence against
  // the legacy readings, whose letters around are other bytes.
  candidate.contextCost = 0;
  return candidate;
}

bool IsUnmarkedUnicode(const CharsetRow& row) {
  return &row >= std::begin(kUnicodeRows) && &row < std::end(kUnicodeRows);
}

bool SameText(const CandidateReading& a, const CandidateReading& b, const InputScan& scan) {
  const bool aTable = a.row->kind == CharsetKind::SingleByte && !a.composes;
  const bool bTable = b.row->kind == CharsetKind::SingleByte && !b.composes;
  if (aTable && bTable) {
    for (unsigned byte = 0x80; byte < 256; ++byte)
      if (scan.present[byte] && a.row->table[byte] != b.row->table[byte])
        return false;
    return true;
  }
  if (aTable || bTable)
    return false;
  return a.text == b.text;
}

} // namespace Tarsel::Core::decision
