// Every decoder path this machine can run gives the scalar path's bytes, and
// the same unit and offset for invalid input.

#include <CharsetRecode/InvalidUtf16Sequence.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"
#include "detail/Utf16Decoder.h"

using Tarsel::Core::InvalidUtf16Sequence;
using Tarsel::Core::detail::ByteOrder;
using Tarsel::Core::detail::DecoderFor;
using Tarsel::Core::detail::kDecoderSlack;
using Tarsel::Core::detail::NameOf;
using Tarsel::Core::detail::RunnableVectorUnits;
using Tarsel::Core::detail::VectorUnit;
using testing_support::Hex;

namespace {

// Runs hand-picked and random UTF-16 units through the decoders and compares the outcomes as plain
// values. Decode encodes the units in one byte order, calls one decoder and folds either its
// output or its exception into a Decoded. ExpectEveryPathAgrees takes the scalar outcome as the
// reference in both byte orders, while GiveEachKindOfBlocksUtf8 holds every path, the scalar one
// too, to literal bytes. The two bases given to each call are nonzero and unequal, so a path that
// drops or swaps them differs from one that does not once input is invalid.
constexpr std::uint64_t kOffset = 1000; // where the units stand in a file
constexpr std::uint64_t kConverted = 998;

// Either the bytes of a full decode or the details of the exception. The side not reached keeps
// its defaults, so two refusals compare by unit, offset and converted count alone, with bytes
// empty on both.
struct Decoded {
  std::string bytes;
  std::optional<std::uint16_t> invalidUnit;
  std::uint64_t invalidOffset = 0;
  std::uint64_t converted = 0;

  bool operator==(const Decoded& other) const {
    return bytes == other.bytes && invalidUnit == other.invalidUnit && invalidOffset == other.invalidOffset &&
           converted == other.converted;
  }
};

Decoded Decode(VectorUnit unit, ByteOrder order, const std::vector<std::uint16_t>& units) {
  std::string input;
  for (const std::uint16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    input += order == ByteOrder::LittleEndian ? std::string{low, high} : std::string{high, low};
  }
  // A unit needs at most three bytes of UTF-8; a surrogate pair makes four from two units, well
  // within its six. The slack comes on top, even for no units at all.
  std::string out(3 * units.size() + kDecoderSlack, '\0');
  Decoded decoded;
  try {
    char* end = DecoderFor(unit, order)(reinterpret_cast<const unsigned char*>(input.data()), units.size(),
                                              out.data(), kOffset, kConverted);
    // The decoder returns the end of what it wrote, so the length comes from the pointers. If it
    // throws, this line is skipped and bytes stays empty.
    decoded.bytes.assign(out.data(), static_cast<std::size_t>(end - out.data()));
  } catch (const InvalidUtf16Sequence& invalid) {
    decoded.invalidUnit = invalid.utf16_word();
    decoded.invalidOffset = invalid.byte_offset();
    decoded.converted = invalid.converted_bytes();
  }
  return decoded;
}

void ExpectEveryPathAgrees(const std::vector<std::uint16_t>& units, const std::string& what) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    const Decoded expected = Decode(VectorUnit::None, order, units);
    for (const VectorUnit unit : RunnableVectorUnits()) {
      const Decoded decoded = Decode(unit, order, units);
      EXPECT_TRUE(decoded == expected) << NameOf(unit) << (order == ByteOrder::BigEndian ? " big-endian" : "") << ", "
                                       << what << ": " << Hex(decoded.bytes) << " against " << Hex(expected.bytes);
    }
  }
}

// A unit of each kind the paths tell apart.
std::uint16_t RandomUnit(std::mt19937& random, int kinds) {
  // kinds must be at least 1. Cases up to kinds - 1 can come up, so 1 gives only ASCII and the
  // default needs 5. The ranges meet without touching a surrogate: 0x800 + 0xCFFF is 0xD7FF, and
  // the next case starts at 0xE000.
  switch (random() % kinds) {
  case 0: return static_cast<std::uint16_t>(0x20 + random() % 0x5F);  // ASCII
  case 1: return static_cast<std::uint16_t>(0x80 + random() % 0x780); // two bytes
  case 2: return static_cast<std::uint16_t>(0x800 + random() % 0xD000); // three bytes, below the surrogates
  case 3: return static_cast<std::uint16_t>(0xE000 + random() % 0x2000); // three bytes, above them
  default: return static_cast<std::uint16_t>(random() % 0x10000);     // anything, invalid surrogates included
  }
}

void AppendPair(std::vector<std::uint16_t>& units, std::mt19937& random) {
  // The sum runs from 0x10000 to 0x10FFFF, exactly the code points that need a pair.
  const testing_support::SurrogatePair pair = testing_support::SurrogatesOf(0x10000 + random() % 0x100000);
  units.push_back(pair.lead);
  units.push_back(pair.trail);
}

} // namespace

TEST(Utf16DecoderPaths, TheScalarPathIsAlwaysThere) {
  // Fatal, because front() on an empty list is undefined.
  ASSERT_FALSE(RunnableVectorUnits().empty());
  EXPECT_EQ(RunnableVectorUnits().front(), VectorUnit::None);
#if defined(__x86_64__)
  EXPECT_GE(RunnableVectorUnits().size(), 2u) << "x86-64 always has SSE2";
#endif
}

TEST(Utf16DecoderPaths, AgreeOnEachKindOfBlock) {
  const std::vector<std::uint16_t> ascii(40, 'a');
  const std::vector<std::uint16_t> cyrillic(40, 0x0416);
  const std::vector<std::uint16_t> cjk(40, 0x6F22);
  struct Case {
    const char* what;
    std::vector<std::uint16_t> units;
  };
  std::vector<Case> cases = {
      {"nothing", {}},
      {"ASCII", ascii},
      {"two-byte units", cyrillic},
      {"three-byte units", cjk},
      {"the edges of each length", {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0xFFFE, 0xFEFF, 0, 1, 0x7F,
                                    0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF}},
      {"a lone trail", {'a', 'b', 'c', 0xDC00, 'd', 'e', 'f', 'g', 'h', 'i'}},
      {"a lead before ASCII", {0x416, 0x416, 0x416, 0x416, 0x416, 0xD83D, 'a', 0x416, 0x416, 0x416}},
      {"a lead before a lead", {0x6F22, 0xD800, 0xDBFF, 0xDC00, 0x6F22, 0x6F22, 0x6F22, 0x6F22, 0x6F22}},
      {"a lead as the last unit", {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0xDBFF}},
  };
  // Among units of one kind, which a path may take a whole block of.
  for (const std::uint16_t filler : {std::uint16_t{'a'}, std::uint16_t{0x0416}, std::uint16_t{0x6F22}}) {
    // The pair starts at 0 to 32, so it also straddles the boundaries after 8, 16 and 32 units, as
    // at 7, 15 and 31.
    for (std::size_t at = 0; at + 1 < 34; ++at) {
      std::vector<std::uint16_t> units(34, filler);
      units[at] = 0xD83D;
      units[at + 1] = 0xDE00;
      cases.push_back({"a pair at one place", units});
      // The pair case above holds its own copy, so the vector can be reused. Only the trail is put
      // back, which leaves the lead before an ordinary unit.
      units[at + 1] = filler;
      cases.push_back({"a lead without its trail", units});
    }
  }
  for (const Case& c : cases)
    ExpectEveryPathAgrees(c.units, c.what);
}

TEST(Utf16DecoderPaths, GiveEachKindOfBlocksUtf8) {
  // Known bytes, not only agreement: on a machine with no vector path the
  // scalar one stands alone. Runs of four and more, which it takes a word
  // at a time where they are ASCII.
  struct Case {
    std::vector<std::uint16_t> units;
    std::string utf8;
  };
  // 0x4E00, 0x100 and 0x7F00 have a zero low byte: with bytes swapped they would read as ASCII
  // 0x4E, 0x01 and 0x7F, so a mix-up of byte order shows.
  const Case cases[] = {
      {{0x4E00, 0x4E00, 0x4E00, 0x4E00}, "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80"},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, "abcdefghi"},
      {{'a', 'b', 'c', 0x100, 'd', 'e', 'f', 'g'}, "abc\xC4\x80" "defg"},
      {{0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416}, "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96"},
      {{0x7F00, 'a', 'a', 'a', 'a', 0xD83D, 0xDE00}, "\xE7\xBC\x80" "aaaa\xF0\x9F\x98\x80"},
  };
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
    for (const VectorUnit unit : RunnableVectorUnits())
      for (const Case& c : cases)
        EXPECT_EQ(Hex(Decode(unit, order, c.units).bytes), Hex(c.utf8))
            << NameOf(unit) << (order == ByteOrder::BigEndian ? " big-endian" : "");
}

TEST(Utf16DecoderPaths, AgreeOnLongRandomText) {
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(20261222);
  // Text of one or two kinds, then of all of them: blocks of one kind and
  // mixed blocks, with pairs and, last, invalid units among them.
  for (int kinds = 1; kinds <= 5; ++kinds) {
    for (int round = 0; round < 40; ++round) {
      std::vector<std::uint16_t> units;
      const std::size_t length = random() % 300;
      while (units.size() < length) {
        // Up to four kinds the text is valid, since surrogates come only as whole pairs. A pair
        // may take the text one unit past length.
        if (kinds >= 3 && random() % 12 == 0)
          AppendPair(units, random);
        else
          units.push_back(RandomUnit(random, kinds));
      }
      ExpectEveryPathAgrees(units, std::to_string(kinds) + " kinds, round " + std::to_string(round));
    }
  }
}
