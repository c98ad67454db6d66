// The byte marker's scalar reference marks each byte as it is, and every
// vector path this machine runs marks what it marks and stops before the
// same word, wherever in a run the value its set lacks stands.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/ByteMarks.h"

using Tarsel::Core::kernels::ByteMarkerFor;
using Tarsel::Core::kernels::ByteMarkerPaths;
using Tarsel::Core::kernels::ByteSet;
using Tarsel::Core::kernels::MarkWord;
using Tarsel::Core::kernels::NameOf;
using Tarsel::Core::kernels::VectorUnit;

namespace {

struct Marked {
  std::size_t words = 0;
  std::vector<std::uint64_t> high;
  std::vector<std::uint64_t> feeds;
};

// The marks of the words a path marked, those it did not left out.
Marked Mark(VectorUnit unit, const std::vector<unsigned char>& bytes, const ByteSet& known) {
  Marked marked;
  const std::size_t words = bytes.size() / 64;
  marked.high.assign(words, 0);
  marked.feeds.assign(words, 0);
  marked.words = ByteMarkerFor(unit)(bytes.data(), words, known, marked.high.data(), marked.feeds.data());
  marked.high.resize(marked.words);
  marked.feeds.resize(marked.words);
  return marked;
}

void ExpectSame(const Marked& path, const Marked& scalar, const std::string& what) {
  ASSERT_EQ(path.words, scalar.words) << what;
  EXPECT_EQ(path.high, scalar.high) << what;
  EXPECT_EQ(path.feeds, scalar.feeds) << what;
}

ByteSet AllBut(int lacking) {
  ByteSet set;
  for (int value = 0; value < 256; ++value)
    if (value != lacking)
      set.Add(static_cast<unsigned char>(value));
  return set;
}

} // namespace

TEST(ByteMarkerPaths, TheReferenceMarksEachValueAtEachPlace) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t place = 0; place < 64; ++place) {
      // A whole word, and one that ends at the byte.
      for (const std::size_t size : {std::size_t(64), place + 1}) {
        std::vector<unsigned char> word(size, 'a');
        word[place] = static_cast<unsigned char>(value);
        std::uint64_t high = ~std::uint64_t(0);
        std::uint64_t feeds = ~std::uint64_t(0);
        MarkWord(word.data(), size, high, feeds);
        EXPECT_EQ(high, value >= 0x80 ? std::uint64_t(1) << place : 0) << value << " at " << place << " of " << size;
        EXPECT_EQ(feeds, value == '\n' ? std::uint64_t(1) << place : 0) << value << " at " << place << " of " << size;
      }
    }
  }
}

TEST(ByteMarkerPaths, StopBeforeTheWordOfTheValueTheSetLacks) {
  // Four words of every value in turn, the one the set lacks at each place.
  for (int lacking = 0; lacking < 256; ++lacking) {
    const ByteSet known = AllBut(lacking);
    for (std::size_t place = 0; place < 256; ++place) {
      std::vector<unsigned char> bytes(256);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t value = (i * 7 + 3) % 256;
        bytes[i] = static_cast<unsigned char>(value == std::size_t(lacking) ? (value + 1) % 256 : value);
      }
      bytes[place] = static_cast<unsigned char>(lacking);
      const Marked scalar = Mark(VectorUnit::None, bytes, known);
      ASSERT_EQ(scalar.words, place / 64) << lacking << " at " << place;
      for (const VectorUnit unit : ByteMarkerPaths())
        ExpectSame(Mark(unit, bytes, known), scalar, NameOf(unit) + ": " + std::to_string(lacking) + " at " + std::to_string(place));
    }
  }
}

TEST(ByteMarkerPaths, AgreeOnRandomTextAndSets) {
  std::mt19937 random(20270103);
  for (int round = 0; round < 3000; ++round) {
    // Text of ASCII words and lines with bytes from 0x80 among them, and a
    // set that holds most values (sometimes all).
    std::vector<unsigned char> bytes(64 * (1 + random() % 40));
    for (unsigned char& byte : bytes) {
      const unsigned kind = random() % 16;
      byte = static_cast<unsigned char>(kind == 0 ? '\n' : kind < 5 ? 0x80 + random() % 128 : 0x20 + random() % 95);
    }
    ByteSet known;
    const unsigned lacking = random() % 4 == 0 ? 0 : 1 + random() % 6;
    for (int value = 0; value < 256; ++value)
      known.Add(static_cast<unsigned char>(value));
    for (unsigned i = 0; i < lacking; ++i) {
      const unsigned value = random() % 256;
      known.words[value >> 6] &= ~(std::uint64_t(1) << (value & 63));
    }
    const Marked scalar = Mark(VectorUnit::None, bytes, known);
    for (const VectorUnit unit : ByteMarkerPaths())
      ExpectSame(Mark(unit, bytes, known), scalar, NameOf(unit) + ", round " + std::to_string(round));
  }
}
